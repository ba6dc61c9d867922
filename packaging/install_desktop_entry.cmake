# Run at install time, from the install script: writes the maker's launcher
# entry for the prefix being installed to and installs it. Expects
# VELLMARK_APP_ID, DESKTOP_ENTRY_TEMPLATE and DESKTOP_ENTRY_STAGE.

set(command "${CMAKE_INSTALL_PREFIX}/bin/vellmark")
if(command MATCHES "[\n\r\t]")
  message(FATAL_ERROR "a launcher entry cannot name the prefix ${CMAKE_INSTALL_PREFIX}")
endif()

# Exec: one argument, quoted when it holds anything but plain path
# characters; inside quotes ", `, $ and \ are escaped, and every backslash
# is then escaped again for the file's string syntax. '%' introduces field
# codes, so it is doubled.
set(exec "${command}")
if(NOT exec MATCHES "^[A-Za-z0-9/._+-]+$")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(DESKTOP_EXEC "${exec}")
# TryExec is a plain string: only the string syntax's escapes apply.
string(REPLACE "\\" "\\\\" DESKTOP_TRY_EXEC "${command}")

set(entry "${DESKTOP_ENTRY_STAGE}/${VELLMARK_APP_ID}.desktop")
configure_file("${DESKTOP_ENTRY_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${entry}")
