# systemd user units for scheduled group transfers: a template service that
# runs one banvero-cli fleet command, and timers for it. The service names
# banvero-cli by the installed path, so it is written at install time (a
# package built with another prefix gets its own path).
set(BANVERO_SYSTEMD_USER_DIR lib/systemd/user)
set(BANVERO_SYSTEMD_TIMERS banvero-settime.timer banvero-program@.timer)
install(CODE "
  set(BANVERO_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/banvero-fleet@.service.in\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${BANVERO_SYSTEMD_USER_DIR}/banvero-fleet@.service\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${BANVERO_SYSTEMD_USER_DIR}/banvero-fleet@.service\")")
foreach(timer ${BANVERO_SYSTEMD_TIMERS})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/${timer} DESTINATION ${BANVERO_SYSTEMD_USER_DIR})
endforeach()
# Examples of the per-job argument files, to copy to ~/.config/banvero/fleet/.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/settime.conf ${CMAKE_CURRENT_LIST_DIR}/morning.conf
  DESTINATION share/doc/banvero/examples/fleet)
