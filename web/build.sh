#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the page with Debian's Emscripten and packs it:
#   web/build.sh [BUILD_DIR]     (default: build-web beside web/)
# gives BUILD_DIR/page/ and BUILD_DIR/packages/d88extract-VERSION-web.zip.
# Needs: apt-get install emscripten node-acorn nlohmann-json3-dev libboost-dev
set -euo pipefail
web=$(cd "$(dirname "$0")" && pwd)
out=${1:-$web/../build-web}
# Debian's emcc runs its JavaScript tools with node and finds acorn among
# Debian's node modules, which a node not of Debian's does not look in.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
[ -f "$web/node_modules/fflate/umd/index.js" ] || (cd "$web" && npm ci --no-audit --no-fund)
emcmake cmake -S "$web" -B "$out" -DCMAKE_BUILD_TYPE=MinSizeRel
cmake --build "$out" -j "$(nproc)"
rm -rf "$out/packages"
(cd "$out" && cpack -G ZIP >/dev/null)
ls "$out"/packages/d88extract-*-web.zip
