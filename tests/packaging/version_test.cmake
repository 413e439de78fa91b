# SPDX-License-Identifier: GPL-2.0-or-later
# One version everywhere: what project() says (VERSION) is what `tumblerwerk --version`
# prints (the module-info record), the AppStream release entry, the manual page's
# title line and the package's settings carry. (The changelog's newest entry is checked
# when the build is configured, packaging/release.cmake.)
#   cmake -DVERSION=V -DGAME=EXE -DMETAINFO=FILE -DMANUAL=FILE -DCPACK_CONFIG=FILE -P version_test.cmake
set(failures "")
macro(expect what text pattern)
  string(REGEX MATCH "${pattern}" found "${text}")
  if(NOT found)
    string(APPEND failures "  ${what}: no '${pattern}' in:\n${text}\n")
  else()
    message(STATUS "${what}: ${found}")
  endif()
endmacro()
string(REPLACE "." "\\." v "${VERSION}")

execute_process(COMMAND ${GAME} --version OUTPUT_VARIABLE out RESULT_VARIABLE status)
expect("--version" "${out}" "^Tumblerwerk ${v}\n$")
if(NOT status EQUAL 0)
  string(APPEND failures "  --version: exit status ${status}\n")
endif()
file(READ ${METAINFO} text)
expect("AppStream release" "${text}" "<release version=\"${v}\" date=\"[0-9]+-[0-9]+-[0-9]+\"/>")
file(READ ${MANUAL} text)
expect("manual page" "${text}" "\n\\.TH TUMBLERWERK 6 \"[0-9]+-[0-9]+-[0-9]+\" \"Tumblerwerk ${v}\"")
include(${CPACK_CONFIG})
expect("package" "${CPACK_PACKAGE_VERSION}" "^${v}$")

if(failures)
  message(FATAL_ERROR "The version ${VERSION} (project()) is not carried everywhere:\n${failures}")
endif()
