# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, and the CMake package of the reader
# library: an installed prefix gives find_package(d88 0.2 CONFIG REQUIRED)
# and the target d88::d88.
include(CMakePackageConfigHelpers)

if(WIN32)
  # The Windows package is the two tools and what to read beside them.
  install(TARGETS d88extract d88info RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  return()
endif()

install(TARGETS d88extract d88info RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(TARGETS d88 EXPORT d88Targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES d88/d88_reader.h d88/byte_order.h d88/input_file.h
        ${PROJECT_BINARY_DIR}/include/d88/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/d88)
set(d88_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/d88)
install(EXPORT d88Targets NAMESPACE d88:: DESTINATION ${d88_cmake_dir})
configure_package_config_file(cmake/d88Config.cmake.in
  ${PROJECT_BINARY_DIR}/d88Config.cmake INSTALL_DESTINATION ${d88_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/d88ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/d88Config.cmake
        ${PROJECT_BINARY_DIR}/d88ConfigVersion.cmake
        DESTINATION ${d88_cmake_dir})

# Manual pages and the changelog, compressed as Debian wants them.
find_program(D88_GZIP gzip)
if(NOT D88_GZIP)
  message(FATAL_ERROR "gzip not found")
endif()
set(d88_compressed)
foreach(file man/d88extract.1 man/d88info.1 cmake/changelog)
  set(out ${PROJECT_BINARY_DIR}/compressed/${file}.gz)
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${D88_GZIP}
            -DIN=${PROJECT_SOURCE_DIR}/${file} -DOUT=${out}
            -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${file} VERBATIM)
  list(APPEND d88_compressed ${out})
endforeach()
add_custom_target(d88_compressed ALL DEPENDS ${d88_compressed})
install(FILES ${PROJECT_BINARY_DIR}/compressed/man/d88extract.1.gz
        ${PROJECT_BINARY_DIR}/compressed/man/d88info.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/compressed/cmake/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Where Debian looks for a package's licence.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
