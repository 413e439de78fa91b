# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the manual page: the configured page (PAGE) with its line "@TW_MANUAL_KEYS@"
# replaced by the KEYS and SETTINGS sections that manual_keys wrote (KEYS), into OUT.
#   cmake -DPAGE=... -DKEYS=... -DOUT=... -P manual.cmake
file(READ ${PAGE} page)
file(READ ${KEYS} keys)
string(FIND "${page}" "@TW_MANUAL_KEYS@\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no line @TW_MANUAL_KEYS@ for the keys and settings")
endif()
string(REPLACE "@TW_MANUAL_KEYS@\n" "${keys}" page "${page}")
file(WRITE ${OUT}.part "${page}")
file(RENAME ${OUT}.part ${OUT})
