# SPDX-License-Identifier: GPL-2.0-or-later
# The same bytes from every build of a commit, wherever it is built: no build folder's
# path in what is compiled (__FILE__, debug information), mapped to "." for the source
# and "build" for the build folder. The package's time stamps are fixed when CPack
# packs (cpack_checks.cmake); packaging/reproducible.sh checks the whole.
# Included by the top CMakeLists.txt, for the desktop and the browser build alike,
# before any target.
get_filename_component(tw_source_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
add_compile_options(-ffile-prefix-map=${tw_source_root}=.)
# The build folder may lie outside the source; the later map wins where both match.
add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
