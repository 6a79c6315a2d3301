# SPDX-License-Identifier: MIT
# Makes the page in PAGE from its files in STAGE, each of its scripts, its
# stylesheet and its module under a name that carries its content's hash
# (app.js as app.3f2a9c41d07e.js), so that a browser never takes one build's
# file for another's:
#
#   cmake -DSTAGE=build-web/page-stage -DPAGE=build-web/page -P web/stamp_page.cmake
#
# A file that names another (app.js names the module, worker.js and
# fflate.js) is given the other's new name before its own hash is taken. The
# documents keep their names: index.html and sw.js, which a browser asks for
# by name, README.html and the other documents, and the licences. They are
# given the build's id (a hash over every file), %D88_BUILD%, and sw.js the
# list of the build's files, %D88_FILES%: a service worker keeps the files of
# its own build alone.
cmake_minimum_required(VERSION 3.16)
if(NOT STAGE OR NOT PAGE)
  message(FATAL_ERROR "usage: cmake -DSTAGE=DIR -DPAGE=DIR -P stamp_page.cmake")
endif()

# In order: each names only those before it.
set(hashed d88web.wasm d88web.js fflate.js worker.js words.js format.js style.css app.js)
# The documents, each given the others' new names and the build's id.
set(documents index.html sw.js)
file(GLOB_RECURSE rendered RELATIVE ${STAGE} ${STAGE}/*.html)
list(REMOVE_ITEM rendered index.html)
list(APPEND documents ${rendered})
set(kept LICENSE.txt fflate-LICENSE.txt)
file(GLOB images RELATIVE ${STAGE} ${STAGE}/docs/*.png)
list(APPEND kept ${images})

file(REMOVE_RECURSE ${PAGE})
file(MAKE_DIRECTORY ${PAGE})

# Each name as the page's files spell it, quoted or after a '/', replaced by
# its new one.
set(renames)
function(rename_in text out)
  set(result "${text}")
  foreach(pair IN LISTS renames)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 old)
    list(GET pair 1 new)
    string(REPLACE "." "\\." pattern "${old}")
    string(REGEX REPLACE "([\"'/])${pattern}([\"'?#])" "\\1${new}\\2" result "${result}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(build_parts)
set(files "'./'")
foreach(name IN LISTS hashed)
  set(from ${STAGE}/${name})
  if(name MATCHES "\\.wasm$")
    file(SHA256 ${from} hash)
  else()
    file(READ ${from} text)
    rename_in("${text}" text)
    string(SHA256 hash "${text}")
  endif()
  string(SUBSTRING ${hash} 0 12 hash)
  string(REGEX REPLACE "^(.*)\\.([^.]+)$" "\\1.${hash}.\\2" new ${name})
  if(name MATCHES "\\.wasm$")
    file(COPY_FILE ${from} ${PAGE}/${new})
  else()
    file(WRITE ${PAGE}/${new} "${text}")
  endif()
  list(APPEND renames "${name}=${new}")
  list(APPEND build_parts ${new})
  string(APPEND files ", '${new}'")
endforeach()

# The build's id: a hash over the new names and the documents' and kept
# files' contents, so that a change to any of them makes a new build.
foreach(name IN LISTS documents kept)
  file(SHA256 ${STAGE}/${name} hash)
  list(APPEND build_parts "${name}=${hash}")
  if(NOT name STREQUAL "sw.js")
    string(APPEND files ", '${name}'")
  endif()
endforeach()
string(SHA256 build "${build_parts}")
string(SUBSTRING ${build} 0 12 build)

foreach(name IN LISTS documents)
  file(READ ${STAGE}/${name} text)
  rename_in("${text}" text)
  string(REPLACE "%D88_BUILD%" "${build}" text "${text}")
  string(REPLACE "%D88_FILES%" "${files}" text "${text}")
  get_filename_component(dir ${PAGE}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${PAGE}/${name} "${text}")
endforeach()
foreach(name IN LISTS kept)
  get_filename_component(dir ${PAGE}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${STAGE}/${name} ${PAGE}/${name})
endforeach()
