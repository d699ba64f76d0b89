# Sourced by the Wine tests that program boards over COM1, after
# wine_prefix.sh and wineboot: COM1 of the prefix maps through Wine's registry
# (HKLM\Software\Wine\Ports) to a link that always points at the
# pseudo-terminal of the banvero-board of the moment. The mapping is read
# back, and Wine's device link checked, before any program may open COM1: an
# unmapped COM port is never opened.
#
#   wine_map_com1 LINK       maps COM1 to LINK; false (with a FAIL line) otherwise
#   start_board BOARD ARGS.. a board on a new pseudo-terminal, reached through LINK;
#                            its event log is $events
#   stop_board
#   board_event KIND ADDRESS true when the board logged a successful KIND event
#                            for that address (waits up to 15 s)
com1_link=
board_pid=
events=

wine_map_com1() {
  com1_link=$1
  wine_run reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$com1_link" /f >/dev/null 2>&1
  # The cold start after the server ends creates the device link from the registry.
  wine_server_restart
  local mapped device_link
  mapped=$(wine_run reg query 'HKLM\Software\Wine\Ports' /v COM1 2>/dev/null | tr -d '\r' |
           sed -n 's/^ *COM1 *REG_SZ *//p')
  device_link=$(readlink "$WINEPREFIX/dosdevices/com1" 2>/dev/null)
  if [[ "$mapped" != "$com1_link" || "$device_link" != "$com1_link" ]]; then
    fail "COM1 is not mapped to $com1_link (registry: '$mapped', device link: '$device_link'); no port is opened"
    return 1
  fi
  pass "COM1 maps to the test's pseudo-terminal link"
}

stop_board() {
  if [[ -n "$board_pid" ]]; then
    kill "$board_pid" 2>/dev/null
    wait "$board_pid" 2>/dev/null
    board_pid=
  fi
}

start_board() {
  local board=$1
  shift
  stop_board
  events="$scratch/events-$RANDOM.log"
  : >"$events"
  "$board" --log "$events" "$@" >"$scratch/board.out" 2>"$scratch/board.err" &
  board_pid=$!
  local pty=
  for _ in $(seq 100); do
    pty=$(head -n 1 "$scratch/board.out" 2>/dev/null)
    [[ -n "$pty" && -c "$pty" ]] && break
    pty=
    sleep 0.1
  done
  [[ -n "$pty" ]] || { fail "banvero-board did not start"; cat "$scratch/board.err"; return 1; }
  ln -sfn "$pty" "$com1_link"
}

# The wait is generous: a loaded machine may run the board late, and only a
# failure waits it out.
board_event() {
  for _ in $(seq 150); do
    grep -q "\"event\":\"$1\",\"protocol\":\"[^\"]*\",\"address\":$2,\"ok\":true" "$events" && return 0
    sleep 0.1
  done
  return 1
}
