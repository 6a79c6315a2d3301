# SPDX-License-Identifier: MIT
# The page's build with Debian's Emscripten (package emscripten): its own
# toolchain file, and the static libraries cmake/deps/build_deps.sh builds
# for it (libarchive, zlib and the other compressors), searched beside
# Emscripten's own:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
#     -DD88_DEPS_PREFIX=$PWD/build-deps/emscripten
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(D88_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${D88_DEPS_PREFIX}")
  # D88_ARCHIVE_DEPENDENCIES: what that libarchive was built with.
  include("${D88_DEPS_PREFIX}/d88_deps.cmake" OPTIONAL)
endif()

# Each probe of the compiler (try_compile) is a project of its own that reads
# this file again, and the file above asks emcc for its versions each time
# it is read without them, at a tenth of a second each: they are handed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_C_COMPILER_VERSION
     CMAKE_CXX_COMPILER_VERSION EMSCRIPTEN_VERSION)
