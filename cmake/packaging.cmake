# SPDX-License-Identifier: MIT
# Packages, made with `cpack` in a build folder: on Linux two .deb packages
# split as Debian splits a library's packages, d88extract (the tools and
# their manual pages) and libd88-dev (the reader library's headers, static
# library and CMake package); a .zip of the two .exe files with the README,
# docs/, the manual pages as HTML and the licence from the MinGW-w64 build. The packaged build is the one
# with -DD88_DEBIAN_BUILD_FLAGS=ON (cmake/debian_flags.cmake).
set(CPACK_PACKAGE_NAME d88extract)
set(CPACK_PACKAGE_VENDOR "The d88extract project")
# Who answers for the package; whoever builds packages to hand out sets it.
set(D88_MAINTAINER "d88extract maintainers <d88extract@users.noreply.github.com>"
    CACHE STRING "The maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT ${D88_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "extracts the files of two known disks from D88 floppy-disk images")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL tools dev)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME d88extract)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
  # libarchive is loaded when an archive is read (formats/CMakeLists.txt),
  # so dpkg-shlibdeps does not find it among the tools' libraries.
  if(D88_ARCHIVE_PACKAGE)
    set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${D88_ARCHIVE_PACKAGE}")
  endif()
  # Each description's first line is its package's summary; CPack indents
  # the rest as Debian's control files want.
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION
      "extracts the files of two known disks from D88 floppy-disk images
d88extract reads D88 files, the common image format for disks of old
Japanese computers (PC-88, PC-98, X1, MZ, FM-7), recognises the program and
data disks of one piece of software by their signature texts, and cuts
DRIVER, VOICE and MUS00 to MUS24 out of them, replacing files only once each
new one is complete.

d88info shows what D88 files hold: images, the quirks other readers trip
over, checksums, and why each image was or was not recognised, as text or
JSON.")

  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libd88-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  # The headers, the library and the CMake package came in the d88extract
  # package up to 0.2.0: this one takes them over from it.
  set(CPACK_DEBIAN_DEV_PACKAGE_BREAKS "d88extract (<< 0.2.1~)")
  set(CPACK_DEBIAN_DEV_PACKAGE_REPLACES "d88extract (<< 0.2.1~)")
  set(CPACK_DEBIAN_DEV_DESCRIPTION
      "reader library for D88 floppy-disk image files (development files)
libd88 opens D88 files, the common image format for disks of old Japanese
computers (PC-88, PC-98, X1, MZ, FM-7), finds every image in them and reads
sectors by their ID, runs of sectors across tracks and the records of a
track, checking every number the file gives before it is used.

This package holds the headers, the static library and a CMake package:
find_package(d88 CONFIG) gives the target d88::d88.")
endif()

include(CPack)
