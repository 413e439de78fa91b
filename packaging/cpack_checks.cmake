# SPDX-License-Identifier: GPL-2.0-or-later
# Read by cpack before it packs. The .deb's dependencies come from dpkg-shlibdeps (and
# CPack's use of file), so a machine without them would make a package that depends on
# nothing: stop with one line instead. And the package's time stamps: CPack writes
# every member of the .deb with the time SOURCE_DATE_EPOCH gives; when it is not set,
# the last commit's time (or, outside a git checkout, the newest changelog entry's).
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(TW_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(TW_FILE file)
  if(NOT TW_DPKG_SHLIBDEPS OR NOT TW_FILE)
    message(FATAL_ERROR "The .deb needs dpkg-shlibdeps and file: install them with ./deps.sh package "
                        "(or: apt-get install dpkg-dev file)")
  endif()
endif()

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(tw_epoch "")
  find_program(TW_GIT git)
  if(TW_GIT)
    execute_process(COMMAND ${TW_GIT} -C ${CPACK_TW_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE tw_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE tw_status)
    if(NOT tw_status EQUAL 0)
      set(tw_epoch "")
    endif()
  endif()
  if(NOT tw_epoch)
    find_program(TW_DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
    execute_process(COMMAND ${TW_DPKG_PARSECHANGELOG} -l ${CPACK_TW_CHANGELOG} -S Timestamp
                    OUTPUT_VARIABLE tw_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${tw_epoch})
endif()
