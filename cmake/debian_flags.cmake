# SPDX-License-Identifier: MIT
# -DD88_DEBIAN_BUILD_FLAGS=ON builds with the flags Debian builds its
# packages with, as dpkg-buildflags gives them with every hardening feature
# on: _FORTIFY_SOURCE, the stack protector, and -z relro -z now. The
# packaged build uses them (see .ci/run); the tests are not built so, since
# _FORTIFY_SOURCE wants every system call's result used, test scaffolding
# included.
option(D88_DEBIAN_BUILD_FLAGS "Build with Debian's hardening flags (dpkg-buildflags)" OFF)
if(NOT D88_DEBIAN_BUILD_FLAGS)
  return()
endif()
find_program(D88_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT D88_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "dpkg-buildflags not found (apt-get install dpkg-dev)")
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  # Run from the source folder, which -ffile-prefix-map then names ".".
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${D88_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE d88_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${d88_CPPFLAGS} ${d88_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${d88_LDFLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${d88_LDFLAGS}")
message(STATUS "Debian build flags: ${d88_CPPFLAGS} ${d88_CXXFLAGS} ${d88_LDFLAGS}")
