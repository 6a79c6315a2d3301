# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, and the CMake package of the reader
# library: an installed prefix gives find_package(d88 0.2 CONFIG REQUIRED)
# and the target d88::d88.
include(CMakePackageConfigHelpers)

if(WIN32)
  # The Windows package is the two tools and what to read beside them.
  install(TARGETS d88extract d88info RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  # The reference the README links to, where its links find it.
  install(DIRECTORY docs/ DESTINATION docs FILES_MATCHING PATTERN "*.md")
  # The manual pages as HTML, which any Windows machine opens (man/ of the
  # .zip), rendered by the build machine's mandoc; without it, none.
  find_program(D88_MANDOC mandoc)
  if(D88_MANDOC)
    set(d88_man_html)
    foreach(page d88extract d88info)
      set(out ${PROJECT_BINARY_DIR}/man-html/${page}.html)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man-html
        COMMAND ${CMAKE_COMMAND} -DMANDOC=${D88_MANDOC}
                -DIN=${PROJECT_SOURCE_DIR}/man/${page}.1 -DOUT=${out}
                -P ${PROJECT_SOURCE_DIR}/cmake/render_man.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1 VERBATIM)
      list(APPEND d88_man_html ${out})
    endforeach()
    add_custom_target(d88_man_html ALL DEPENDS ${d88_man_html})
    install(FILES ${d88_man_html} DESTINATION man)
  else()
    message(STATUS "mandoc not found (apt-get install mandoc): "
                   "the Windows package holds no manual pages")
  endif()
  return()
endif()

# Two components, packaged as Debian would split them: "tools", the two
# programs with their manual pages (package d88extract), and "dev", the
# reader library with its headers and CMake package (package libd88-dev).
# Each package has its own documentation folder with the licence and the
# changelog.
set(d88_dev_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/libd88-dev)

install(TARGETS d88extract d88info RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT tools)

install(TARGETS d88 EXPORT d88Targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# A stripped install (cmake --install --strip, and the packages) strips as
# Debian's dh_strip does: the static library of its debug information, which
# CMake leaves, and the programs of the sections nothing needs.
function(d88_strip_installed component path)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" ${ARGN}
        --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}\"
        RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"cannot strip ${path}\")
      endif()
    endif()" COMPONENT ${component})
endfunction()
d88_strip_installed(dev ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:d88>
                    --strip-debug --enable-deterministic-archives)
foreach(tool d88extract d88info)
  d88_strip_installed(tools ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${tool}>)
endforeach()
install(FILES d88/d88_reader.h d88/byte_order.h d88/input_file.h
        ${PROJECT_BINARY_DIR}/include/d88/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/d88 COMPONENT dev)
set(d88_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/d88)
install(EXPORT d88Targets NAMESPACE d88:: DESTINATION ${d88_cmake_dir}
        COMPONENT dev)
configure_package_config_file(cmake/d88Config.cmake.in
  ${PROJECT_BINARY_DIR}/d88Config.cmake INSTALL_DESTINATION ${d88_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/d88ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/d88Config.cmake
        ${PROJECT_BINARY_DIR}/d88ConfigVersion.cmake
        DESTINATION ${d88_cmake_dir} COMPONENT dev)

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
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
foreach(component tools dev)
  if(component STREQUAL tools)
    set(docdir ${CMAKE_INSTALL_DOCDIR})
    install(FILES README.md DESTINATION ${docdir} COMPONENT tools)
    install(DIRECTORY docs/ DESTINATION ${docdir}/docs COMPONENT tools
            FILES_MATCHING PATTERN "*.md")
  else()
    set(docdir ${d88_dev_docdir})
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/compressed/cmake/changelog.gz
          DESTINATION ${docdir} COMPONENT ${component})
  # Where Debian looks for a package's licence.
  install(FILES LICENSE DESTINATION ${docdir} RENAME copyright
          COMPONENT ${component})
endforeach()
