#!/usr/bin/env bash
# screen_reader_test.sh EDITOR CLI BOARD
#
# What a screen reader hears from the editor, heard by a real listener on
# the accessibility bus (atspi_listener.py) of a private session bus, while
# real key presses drive the editor on a headless X server: moving through
# the grid with Down and End names the row, its command and its text; a
# Program Device whose port does not exist is spoken with the exact reason,
# and one to a simulated board on a pseudo-terminal is spoken as sent; the
# symbol picker's symbols are read with their characters and codes.
# Run it under dbus-run-session (the test registration does).
set -uo pipefail

editor=$1
cli=$2
board=$3
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/../support/x11_editor_session.sh"
x11_start

# The editor in a folder of its own, so its settings map COM1 to a link of the test.
program="$scratch/program"
mkdir -p "$program"
cp "$editor" "$program/Banvero"
com1="$scratch/com1"
printf '[Ports]\nCOM1=%s\n' "$com1" >"$program/Banvero.ini"

opened="$scratch/files/three.\$\$\$"
printf '{"library": 0, "commands": [{"code": 20, "text": "HELLO"}, {"code": 9, "text": "3"},
  {"code": 255, "text": "LAST ONE"}]}' >"$scratch/three.json"
"$cli" encode "$scratch/three.json" "$opened" >/dev/null || { fail "the fixture could not be written"; exit 1; }

heard="$scratch/heard.jsonl"
: >"$heard"
/usr/bin/python3 "$here/atspi_listener.py" "$heard" 2>"$scratch/listener.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '^ready$' "$heard" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready$' "$heard" 2>/dev/null || { fail "the listener did not start: $(cat "$scratch/listener.log")"; exit 1; }

editor_start QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 -- "$program/Banvero" "$opened"
pass "the editor is up: '$(xdotool getwindowname "$main")'"

# heard_after MARK EVENT FIELD TEXT: a line after the mark of that event type
# whose field holds the text (up to 10 s).
mark() { echo "mark $1" >>"$heard"; }
heard_after() {
  for _ in $(seq 100); do
    sed -n "/^mark $1\$/,\$p" "$heard" | /usr/bin/python3 -c '
import json, sys
kind, field, text = sys.argv[1:]
for line in sys.stdin:
    if not line.startswith("{"):
        continue
    event = json.loads(line)
    if event["type"] == kind and text in event.get(field, ""):
        sys.exit(0)
sys.exit(1)' "$2" "$3" "$4" && return 0
    sleep 0.1
  done
  return 1
}

echo "-- moving through the grid"
mark down
keys Down
heard_after down focus: description "Row 2 of 3" && heard_after down focus: description ": 3" &&
  pass "Down is read as row 2 with its text" || fail "Down read nothing of row 2"
mark end
keys End
heard_after end focus: description "Row 3 of 3, column Operation; Running string: LAST ONE" &&
  heard_after end focus: name "Running string" && pass "End is read as the last row, its command and text" ||
  fail "End read nothing of the last row"

echo "-- Program Device to a port that does not exist"
mark missing
keys alt+d Down Down Return
if heard_after missing object:state-changed:showing name "$com1: no such serial port"; then
  pass "the failure is spoken with its reason"
else
  fail "no spoken failure names the missing port"
fi
heard_after missing object:state-changed:showing name "COM-Port not Present or Busy." &&
  heard_after missing object:state-changed:showing role "alert" &&
  pass "the message box keeps its first line" || fail "the message box lost its first line"
if wait_for_count "Communication Error" 1; then
  screenshot failure-box
  keys Return
  wait_for_count "Communication Error" 0 || fail "the message box stayed after Enter"
else
  fail "no message box for the missing port"
fi

echo "-- Program Device to a simulated board"
"$board" --library 0 >"$scratch/board.out" 2>"$scratch/board.log" &
pids+=($!)
pty=
for _ in $(seq 100); do
  pty=$(head -n 1 "$scratch/board.out" 2>/dev/null)
  [[ -n "$pty" && -c "$pty" ]] && break
  pty=
  sleep 0.1
done
[[ -n "$pty" ]] || { fail "the board did not start: $(cat "$scratch/board.log")"; x11_finish; }
ln -sfn "$pty" "$com1"
mark sent
keys alt+d Down Down Return
heard_after sent object:state-changed:showing name "Program sent to board 0 on COM1 ($com1)" &&
  pass "the success is spoken" || fail "the success was not spoken"

echo "-- the symbol picker"
keys Right
mark picker
keys ctrl+Insert
if wait_for_count "Select Symbol" 1; then
  keys Down Down Right  # code 33 of this library
  heard_after picker focus: description "Symbol Code: " && heard_after picker focus: role "table cell" &&
    pass "a symbol is read with its code" || fail "the picker's symbols are not read"
  heard_after picker focus: name "!" && pass "a symbol is read by its character" ||
    fail "no symbol was read by its character"
  keys Escape
else
  screenshot no-picker
  fail "Ctrl+Insert opened no symbol picker"
fi

x11_finish
