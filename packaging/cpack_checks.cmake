# SPDX-License-Identifier: GPL-2.0-or-later
# Read by cpack before it packs: the .deb's dependencies come from dpkg-shlibdeps (and
# CPack's use of file), so a machine without them would make a package that depends on
# nothing. Stop with one line instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(TW_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(TW_FILE file)
  if(NOT TW_DPKG_SHLIBDEPS OR NOT TW_FILE)
    message(FATAL_ERROR "The .deb needs dpkg-shlibdeps and file: install them with ./deps.sh package "
                        "(or: apt-get install dpkg-dev file)")
  endif()
endif()
