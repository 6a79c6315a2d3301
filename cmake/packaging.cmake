# SPDX-License-Identifier: MIT
# Packages, made with `cpack` in a build folder: a .deb on Linux, a .zip of
# the two .exe files with the README and the licence from the MinGW-w64
# build.
set(CPACK_PACKAGE_NAME d88extract)
set(CPACK_PACKAGE_VENDOR "The d88extract project")
# Who answers for the package; whoever builds packages to hand out sets it.
set(D88_MAINTAINER "d88extract maintainers <d88extract@users.noreply.github.com>"
    CACHE STRING "The maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT ${D88_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "extracts the files of two known disks from D88 floppy-disk images")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The extended description; CPack puts the summary above it and indents
  # it as Debian's control files want.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "d88extract reads D88 files, the common image format for disks of old
Japanese computers (PC-88, PC-98, X1, MZ, FM-7), recognises the program and
data disks of one piece of software by their signature texts, and cuts
DRIVER, VOICE and MUS00 to MUS24 out of them, replacing files only once each
new one is complete.

d88info shows what D88 files hold: images, the quirks other readers trip
over, checksums, and why each image was or was not recognised, as text or
JSON. The package also holds the reader library, libd88, with its headers
and a CMake package (find_package(d88)).")
endif()

include(CPack)
