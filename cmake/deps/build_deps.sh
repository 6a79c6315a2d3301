#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the static libraries that the cross builds read archives with, from
# Debian's source packages, where Debian packages none for the target:
#   cmake/deps/build_deps.sh mingw      build-deps/mingw
#   cmake/deps/build_deps.sh emscripten build-deps/emscripten
# into the prefix given (lib/ and include/): libarchive (source package
# libarchive) with the decompressors it is built with, bzip2 (bzip2) and
# liblzma (xz-utils), and for Emscripten zlib (zlib) too; the Windows build
# takes MinGW's zlib (libz-mingw-w64-dev). libarchive reads ZIP, LZH, 7z,
# tar and the rest of its formats; gzip, bzip2 and xz (and LZMA in 7z) come
# from these libraries. Left out: TLS and hash libraries (no encrypted
# member is opened), libxml2 and expat (xar), iconv (names come as their
# bytes), ACLs and extended attributes (nothing is written to disk),
# lz4, zstd, lzo and b2, and libarchive's tools and tests.
#
# The presets windows and web find the prefix through D88_DEPS_PREFIX, which
# the toolchain files cmake/mingw-w64.cmake and cmake/emscripten.cmake add
# to CMAKE_FIND_ROOT_PATH; they also read the prefix's d88_deps.cmake, which
# names the libraries libarchive was built with (D88_ARCHIVE_DEPENDENCIES). A prefix that holds a finished build (its stamp,
# .d88-deps, and every library) is left as it is: CI runs this at each stage.
#
# Needs: the target's compilers, cmake, dpkg-dev (apt-get source unpacks
# with dpkg-source), and the bookworm deb-src entries, which it adds (as
# root) when apt knows no source package.
set -euo pipefail

usage() {
  echo "usage: $0 mingw|emscripten PREFIX" >&2
  exit 2
}
[ $# -eq 2 ] || usage
target=$1
case "$target" in
  mingw | emscripten) ;;
  *) usage ;;
esac
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$2"
prefix=$(cd "$2" && pwd)
jobs=$(nproc)

libraries=(libarchive.a libbz2.a liblzma.a)
[ "$target" = emscripten ] && libraries+=(libz.a)
stamp=$prefix/.d88-deps

built() {
  [ -f "$stamp" ] && [ -f "$prefix/include/archive.h" ] && [ -f "$prefix/d88_deps.cmake" ] || return 1
  local library
  for library in "${libraries[@]}"; do
    [ -f "$prefix/lib/$library" ] || return 1
  done
}
if built; then
  echo "build_deps: $prefix already holds $(tr '\n' ' ' <"$stamp")"
  exit 0
fi

# The source packages need deb-src entries for the suites the machine
# installs from: the same entries as its deb ones, in a file of their own.
sources_known() {
  local found
  found=$(apt-cache showsrc libarchive 2>/dev/null) && grep -q '^Package: libarchive' <<<"$found"
}
if ! sources_known; then
  if ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    [ "$(id -u)" = 0 ] || { echo "build_deps: no deb-src entries, and adding them needs root" >&2; exit 1; }
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        >/etc/apt/sources.list.d/d88-deb-src.sources
    elif [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list \
        >/etc/apt/sources.list.d/d88-deb-src.list
    fi
  fi
  apt-get update -q
  sources_known || { echo "build_deps: apt finds no source package libarchive" >&2; exit 1; }
fi

work=$prefix.work
rm -rf "$work"
mkdir -p "$work/source" "$work/build" "$prefix/lib" "$prefix/include"

# Each package's source as Debian ships it, its patches applied; prints the
# unpacked tree's path.
unpack() {
  (cd "$work/source" && apt-get source -q "$1" >"$work/source/$1.log" 2>&1) ||
    { cat "$work/source/$1.log" >&2; echo "build_deps: apt-get source $1 failed" >&2; exit 1; }
  local version
  version=$(sed -n 's/^dpkg-source: info: extracting .* in //p' "$work/source/$1.log")
  [ -d "$work/source/$version" ] || { echo "build_deps: $1 did not unpack" >&2; exit 1; }
  sed -n "s/^Version: /$1 /p" "$work/source/$1"_*.dsc >>"$work/versions"
  echo "$work/source/$version"
}

case "$target" in
  mingw)
    toolchain=$root/cmake/mingw-w64.cmake
    cc=x86_64-w64-mingw32-gcc-posix
    ar=x86_64-w64-mingw32-ar
    ranlib=x86_64-w64-mingw32-ranlib
    ;;
  emscripten)
    toolchain=$root/cmake/emscripten.cmake
    cc=emcc
    ar=emar
    ranlib=emranlib
    # Debian's emcc runs on the python3 that PATH finds first; a version
    # manager's shim there costs a tenth of a second at each of the
    # thousand calls that libarchive's configure makes.
    [ -x /usr/bin/python3 ] && export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}
    ;;
esac
cmake_common=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DD88_DEPS_PREFIX="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF)

# Runs a step with its output in the package's log, shown when it fails.
step() {
  local log=$work/build/$1.log
  shift
  "$@" >>"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    echo "build_deps: failed: $* (the whole log: $log)" >&2
    exit 1
  }
}

# bzip2 has no CMake build and its Makefile builds the tools: its seven
# library sources, compiled directly.
bzip2_build() {
  local source
  source=$(unpack bzip2)
  mkdir -p "$work/build/bzip2"
  local sources=(blocksort huffman crctable randtable compress decompress bzlib)
  printf '%s\n' "${sources[@]}" >"$work/build/bzip2/sources"
  step bzip2 xargs -a "$work/build/bzip2/sources" -P "$jobs" -I{} "$cc" -O2 \
    -D_FILE_OFFSET_BITS=64 -c "$source/{}.c" -o "$work/build/bzip2/{}.o"
  local objects=("${sources[@]/#/$work/build/bzip2/}")
  rm -f "$prefix/lib/libbz2.a"
  step bzip2 "$ar" rcs "$prefix/lib/libbz2.a" "${objects[@]/%/.o}"
  cp "$source/bzlib.h" "$prefix/include/"
}

# zlib for Emscripten: its static library alone, by its own configure
# script (the CMake build wants win32/, which Debian's source leaves out),
# which also writes the zconf.h that says what the library was built with.
zlib_build() {
  local source
  source=$(unpack zlib)
  (
    cd "$source"
    step zlib env CC="$cc" AR="$ar" RANLIB="$ranlib" CFLAGS=-O2 \
      ./configure --static --prefix="$prefix" --libdir="$prefix/lib" \
      --includedir="$prefix/include"
    step zlib make -j "$jobs" libz.a
    step zlib make install
  )
}

# liblzma alone, without the xz tools; single-threaded on Emscripten, where
# threads would need a page served with cross-origin isolation.
xz_build() {
  local source
  source=$(unpack xz-utils)
  # CMake finds the byte order by reading it out of a compiled object file,
  # which Emscripten's is not: told, as WebAssembly is little-endian.
  local endian=()
  [ "$target" = emscripten ] && endian=(-DHAVE_is_big=1 -Dis_big=0)
  step xz cmake -S "$source" -B "$work/build/xz" "${cmake_common[@]}" "${endian[@]}"
  step xz cmake --build "$work/build/xz" --target liblzma -j "$jobs"
  step xz cmake --install "$work/build/xz" --component liblzma_Development
}

libarchive_build() {
  local source
  source=$(unpack libarchive)
  # On Windows its configure runs a test program to ask whether zlib was
  # built with ZLIB_WINAPI; cross-compiling it cannot (and CMake 3.25 crashes
  # trying), so it is told: MinGW's zlib was not.
  local windows=()
  [ "$target" = mingw ] && windows=(-DZLIB_WINAPI_EXITCODE=1 -DZLIB_WINAPI_EXITCODE__TRYRUN_OUTPUT=)
  step libarchive cmake -S "$source" -B "$work/build/libarchive" "${cmake_common[@]}" "${windows[@]}" \
    -DZLIB_USE_STATIC_LIBS=ON -DPOSIX_REGEX_LIB=NONE \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF \
    -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DENABLE_LZMA=ON \
    -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF \
    -DENABLE_XATTR=OFF -DENABLE_ACL=OFF -DENABLE_ICONV=OFF \
    -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF \
    -DENABLE_WERROR=OFF
  # A decompressor not found would leave its filter out without a word.
  local found
  for found in HAVE_LIBZ HAVE_LIBBZ2 HAVE_LIBLZMA; do
    grep -q "^#define $found 1" "$work/build/libarchive/config.h" ||
      { echo "build_deps: libarchive's build found no ${found#HAVE_LIB}" >&2; exit 1; }
  done
  step libarchive cmake --build "$work/build/libarchive" --target archive_static -j "$jobs"
  # Windows names the static library libarchive_static.a (beside a DLL's
  # libarchive.dll.a); here it is the only one, under the usual name.
  local library
  library=$(find "$work/build/libarchive/libarchive" -maxdepth 1 -name 'libarchive*.a' | head -n 1)
  cp "$library" "$prefix/lib/libarchive.a"
  cp "$source/libarchive/archive.h" "$source/libarchive/archive_entry.h" "$prefix/include/"
  mkdir -p "$prefix/lib/pkgconfig"
  cp "$work/build/libarchive/build/pkgconfig/libarchive.pc" "$prefix/lib/pkgconfig/"
}

# What the static libarchive was built with, for the toolchain files to hand
# to the build (formats/ links it after libarchive).
dependencies_file() {
  local zlib=$prefix/lib/libz.a
  [ "$target" = mingw ] && zlib=/usr/x86_64-w64-mingw32/lib/libz.a
  cat <<EOF
# Written by cmake/deps/build_deps.sh: the libraries that the static
# libarchive here was built with, linked after it.
set(D88_ARCHIVE_DEPENDENCIES "$prefix/lib/libbz2.a;$prefix/lib/liblzma.a;$zlib")
EOF
}

started=$SECONDS
: >"$work/versions"
packages=(bzip2 xz libarchive)
[ "$target" = emscripten ] && packages=(zlib "${packages[@]}")
for package in "${packages[@]}"; do
  began=$SECONDS
  "${package}_build"
  echo "build_deps: $package for $target in $((SECONDS - began)) s"
done
dependencies_file >"$prefix/d88_deps.cmake"
# The stamp last: a build stopped half-way is built again next time.
mv "$work/versions" "$stamp"
rm -rf "$work"
echo "build_deps: built $(tr '\n' ' ' <"$stamp")into $prefix in $((SECONDS - started)) s"
