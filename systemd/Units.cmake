# systemd user units for scheduled group transfers: a template service that
# runs one banvero-cli fleet command, and timers for it; a check of every
# board each 15 minutes; the end of overrides each minute; and an alert service the others start when they fail.
#
# The user manager looks for units below /usr/lib/systemd/user and in the
# share/systemd/user folders of $XDG_DATA_HOME (~/.local/share) and
# $XDG_DATA_DIRS (/usr/local/share, /usr/share). So a /usr prefix (the Debian
# package) installs them into lib/systemd/user, any other prefix into
# share/systemd/user below it, which ~/.local and /usr/local match. The prefix
# is known only when installing (cmake --install --prefix, cpack), and so is
# banvero-cli's path, which the services name: both are settled there. The
# services are written into the build tree first and installed with file(INSTALL)
# like every other file, so install_manifest.txt lists each unit.
set(BANVERO_SYSTEMD_TIMERS banvero-settime.timer banvero-program@.timer banvero-fleet-check.timer
  banvero-fleet-expire.timer)
# Services that name installed programs, written at install time from their .in files.
set(BANVERO_SYSTEMD_SERVICES banvero-fleet@.service banvero-fleet-check.service banvero-fleet-expire.service
  banvero-alert@.service)
# The folder below a prefix other than /usr (what the installation test expects).
set(BANVERO_SYSTEMD_USER_DIR share/systemd/user)
set(banvero_services)
set(banvero_configure_services)
foreach(service ${BANVERO_SYSTEMD_SERVICES})
  set(banvero_service ${CMAKE_BINARY_DIR}/systemd/${service})
  list(APPEND banvero_services "${banvero_service}")
  string(APPEND banvero_configure_services
    "configure_file(\"${CMAKE_CURRENT_LIST_DIR}/${service}.in\" \"${banvero_service}\" @ONLY)\n")
endforeach()
set(banvero_timers)
foreach(timer ${BANVERO_SYSTEMD_TIMERS})
  list(APPEND banvero_timers "${CMAKE_CURRENT_LIST_DIR}/${timer}")
endforeach()
install(CODE "
  string(REGEX REPLACE \"/+$\" \"\" banvero_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  if(banvero_prefix STREQUAL \"/usr\")
    set(banvero_user_units lib/systemd/user)
  else()
    set(banvero_user_units ${BANVERO_SYSTEMD_USER_DIR})
  endif()
  set(BANVERO_BINDIR \"\${banvero_prefix}/bin\")
  set(BANVERO_PROGRAMDIR \"\${banvero_prefix}/${BANVERO_INSTALL_PROGRAM_DIR}\")
  ${banvero_configure_services}
  file(INSTALL DESTINATION \"\${banvero_prefix}/\${banvero_user_units}\" TYPE FILE
    FILES ${banvero_services} ${banvero_timers})")
# What the alert service runs: the user's alert program with the failing boards.
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/banvero-alert DESTINATION ${BANVERO_INSTALL_PROGRAM_DIR})
# Examples of the per-job argument files, to copy to ~/.config/banvero/fleet/.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/settime.conf ${CMAKE_CURRENT_LIST_DIR}/morning.conf
  DESTINATION share/doc/banvero-tools/examples/fleet)
