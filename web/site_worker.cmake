# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the site's service worker from web/sw.js.in once the rest of the site is
# built: the list of the site's files, and a cache name made of a digest of their
# names and content, so that each new build has a cache of its own.
#   cmake -DSITE=SITE_DIR -DTEMPLATE=web/sw.js.in -P web/site_worker.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(content "")
foreach(file IN LISTS files)
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND content "${file} ${digest}\n")
endforeach()
string(SHA256 digest "${content}")
string(SUBSTRING ${digest} 0 16 TW_SITE_VERSION)
set(TW_SITE_FILES "'./'")
foreach(file IN LISTS files)
  string(APPEND TW_SITE_FILES ", '${file}'")
endforeach()
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
