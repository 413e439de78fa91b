# SPDX-License-Identifier: GPL-2.0-or-later
# The release's settings, read by the package (packaging/CMakeLists.txt) and by the
# browser page (web/about.cmake): where the project is published, who maintains it,
# and the release of this version from the changelog kept in the tree, whose newest
# entry must be for the project() version.
set(TW_WEB_URL "https://tumblerwerk.example" CACHE STRING
    "Where the project's pages, its docs/ screenshots and its source are published")
set(TW_MAINTAINER "Tumblerwerk developers <tumblerwerk@example.org>" CACHE STRING
    "The package's maintainer, a name with an address")
set(TW_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TW_CHANGELOG})

# The newest entry: "tumblerwerk (VERSION) ..." and its closing line
# " -- NAME <ADDRESS>  Www, DD Mon YYYY HH:MM:SS +ZZZZ".
file(STRINGS ${TW_CHANGELOG} tw_heads REGEX "^tumblerwerk \\(")
file(STRINGS ${TW_CHANGELOG} tw_trailers REGEX "^ -- ")
list(GET tw_heads 0 tw_head)
list(GET tw_trailers 0 tw_trailer)
string(REGEX MATCH "^tumblerwerk \\(([^)]*)\\)" tw_match "${tw_head}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: its newest entry is for version '${CMAKE_MATCH_1}', but "
                      "project() says ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
string(REGEX MATCH ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) "
       tw_match "${tw_trailer}")
if(NOT tw_match)
  message(FATAL_ERROR "packaging/changelog: the newest entry's closing line has no date: '${tw_trailer}'")
endif()
set(tw_day ${CMAKE_MATCH_1})
set(tw_month_name ${CMAKE_MATCH_2})
set(tw_year ${CMAKE_MATCH_3})
set(tw_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND tw_months ${tw_month_name} tw_month)
if(tw_month LESS 0)
  message(FATAL_ERROR "packaging/changelog: no month '${tw_month_name}' in the newest entry's date")
endif()
math(EXPR tw_month "${tw_month} + 1")
# TW_RELEASE_DAY: the release's day, YYYY-MM-DD (the AppStream release, the manual page).
string(REGEX REPLACE "^(.)$" "0\\1" tw_month ${tw_month})
string(REGEX REPLACE "^(.)$" "0\\1" tw_day ${tw_day})
set(TW_RELEASE_DAY ${tw_year}-${tw_month}-${tw_day})
