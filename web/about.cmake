# SPDX-License-Identifier: GPL-2.0-or-later
# The page's About box (about.js): the version (project()), where the source is
# (TW_WEB_URL, packaging/release.cmake; nothing while it is a stand-in) and the libraries built into the page, from
# the list web/libs.sh writes beside them (libraries.txt: "NAME VERSION LICENCE" a line).
include(${CMAKE_SOURCE_DIR}/packaging/release.cmake)
set(tw_libraries_file ${TW_WEB_LIBS}/libraries.txt)
if(NOT EXISTS ${tw_libraries_file})
  message(FATAL_ERROR "No ${tw_libraries_file}: run web/libs.sh again (it writes the list of the libraries it built)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tw_libraries_file})
file(STRINGS ${tw_libraries_file} tw_libraries)
set(TW_WEB_LIBRARY_LIST "")
foreach(line IN LISTS tw_libraries)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 version)
  list(GET fields 2 licence)
  list(APPEND TW_WEB_LIBRARY_LIST "{name: '${name}', version: '${version}', licence: '${licence}'}")
endforeach()
list(JOIN TW_WEB_LIBRARY_LIST ", " TW_WEB_LIBRARY_LIST)
# The source's address the box names: none while TW_WEB_URL is still a stand-in (its
# host under a name reserved for examples and tests: .example, example.com/.org/.net,
# .test, .invalid), which would send the player nowhere.
if(TW_WEB_URL MATCHES "^[A-Za-z]+://([^/:]*\\.)?(example|test|invalid|example\\.(com|org|net))([:/].*)?$")
  set(TW_WEB_SOURCE "")
else()
  set(TW_WEB_SOURCE "${TW_WEB_URL}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/about.js ${TW_SITE_DIR}/about.js @ONLY)
