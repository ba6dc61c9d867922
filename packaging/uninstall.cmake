# `make uninstall`: removes every file the last install listed in its
# manifest (links as links), under the DESTDIR that install used, then the
# folders of our own (lib/vellmark, share/doc/vellmark) that are left empty.
# Shared folders, such as share/applications, stay. Expects MANIFEST and
# DESTDIR_RECORD.

if(NOT EXISTS "${MANIFEST}" OR NOT EXISTS "${DESTDIR_RECORD}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (make install writes it).")
endif()
file(STRINGS "${MANIFEST}" installed)
file(READ "${DESTDIR_RECORD}" destdir)
# The manifest is the install's; a different DESTDIR asked for now would
# name other files.
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT "$ENV{DESTDIR}" STREQUAL "${destdir}")
  message(FATAL_ERROR "The last install went to DESTDIR '${destdir}', not '$ENV{DESTDIR}'.")
endif()

set(own_folders)
foreach(listed IN LISTS installed)
  set(path "${destdir}${listed}")
  if(IS_SYMLINK "${path}" OR EXISTS "${path}")
    file(REMOVE "${path}")
    message(STATUS "Removed ${path}")
  else()
    message(STATUS "Already gone: ${path}")
  endif()
  if(path MATCHES "^(.*/(lib|share/doc)/vellmark)/")
    list(APPEND own_folders "${CMAKE_MATCH_1}")
  endif()
endforeach()

list(REMOVE_DUPLICATES own_folders)
foreach(folder IN LISTS own_folders)
  if(IS_DIRECTORY "${folder}")
    # Empty folders only, deepest first: anything else put there stays.
    execute_process(COMMAND find "${folder}" -depth -type d -empty -delete)
    if(NOT EXISTS "${folder}")
      message(STATUS "Removed ${folder}")
    endif()
  endif()
endforeach()
