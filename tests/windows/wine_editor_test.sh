#!/usr/bin/env bash
# wine_editor_test.sh WINDOWS_PROGRAM_FOLDER BOARD
#
# Banvero.exe, deployed with its Qt and mingw DLLs, under Wine on a headless
# X server in a fresh prefix:
#  - started with a string file, its window shows that file in the title;
#  - a second start with another file hands it over through the mailslot and
#    ends, and the first window then shows the second file;
#  - remote commands from second starts ("@text1`7`Hello world", "@send")
#    program a banvero-board on a pseudo-terminal that the prefix maps to
#    COM1 (mapping checked before the editor may open any port); the board's
#    log shows the programs.
# Prefix, X server, editor and board are removed however the test ends.
set -uo pipefail

program_folder=$1
board=$2
started=$SECONDS

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_com1.sh"
wine_test_setup wine-editor keep-display
xvfb_pid=
editor_pid=

cleanup() {
  stop_board
  [[ -n "$editor_pid" ]] && kill "$editor_pid" 2>/dev/null
  if [[ -d "$WINEPREFIX" ]]; then "$wineserver" -k >/dev/null 2>&1 || true; fi
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

finish() {
  echo "-- $failures failed, $((SECONDS - started)) s"
  ((failures == 0))
  exit
}

for tool in "$wine" Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
for file in "$program_folder/Banvero.exe" "$program_folder/Qt6Widgets.dll" "$board"; do
  [[ -f "$file" ]] || { echo "FAIL: missing $file"; exit 1; }
done

echo "-- headless X server"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$scratch/display" ]] && break
  sleep 0.1
done
[[ -s "$scratch/display" ]] || { cat "$scratch/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$scratch/display")"

echo "-- wine prefix in $WINEPREFIX"
timeout 180 "$wine" wineboot -i >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log"; echo "FAIL: wineboot"; exit 1; }
echo "   prefix ready after $((SECONDS - started)) s"

# The board first: COM1 must be mapped (and checked) before the editor runs.
wine_map_com1 "$scratch/com1" || finish
start_board "$board" --library 0 || finish

# The suite in a program folder with a blank, as under "Program Files".
install_dir="$scratch/Program Files/Banvero"
mkdir -p "$install_dir"
cp -r "$program_folder/." "$install_dir/"
exe="$install_dir/Banvero.exe"

# The files sit in a folder without blanks: a blank makes a hand-over two words.
work="$scratch/work"
mkdir -p "$work"
cd "$work" || exit 1
# The worked example of the string-file format: four commands, library 0.
printf '\x00\x14HELLO       \x00\x09\x00\x09\x00\x09\x00\x2f\xfb\x41\x42\x43\x00\x00\x4c\x00' >'first.$$$'
cp 'first.$$$' 'second.$$$'

# window_named REGEX: the id of a visible window whose title matches, waiting up to 120 s.
window_named() {
  local window
  for _ in $(seq 240); do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [[ -n "$window" ]] && { echo "$window"; return 0; }
    [[ -n "$editor_pid" ]] && ! kill -0 "$editor_pid" 2>/dev/null && return 1
    sleep 0.5
  done
  return 1
}
# second_start ARGS...: a second Banvero.exe that must hand over and end by itself.
second_start() {
  timeout 120 "$wine" "$exe" "$@" >"$scratch/second.log" 2>&1
}

echo "-- the first start shows its file"
timeout 900 "$wine" "$exe" 'first.$$$' >"$scratch/editor.log" 2>&1 &
editor_pid=$!
if window=$(window_named 'first\.\$\$\$'); then
  pass "the window shows first.\$\$\$: '$(xdotool getwindowname "$window")' after $((SECONDS - started)) s"
else
  fail "no window shows first.\$\$\$"
  sed 's/^/   /' "$scratch/editor.log"
  finish
fi

echo "-- a second start hands its file over"
if second_start 'second.$$$'; then
  pass "the second start ended by itself (status 0)"
else
  fail "the second start did not end well (status $?)"
  sed 's/^/   /' "$scratch/second.log"
fi
if window=$(window_named 'second\.\$\$\$'); then
  pass "the first window now shows second.\$\$\$"
else
  fail "the first window does not show second.\$\$\$"
fi
kill -0 "$editor_pid" 2>/dev/null && pass "the first editor still runs" || fail "the first editor ended"

echo "-- remote commands program the board on COM1"
# programs_logged: the successful programs in the board's log so far.
programs_logged() { grep '"event":"program"' "$events" | grep -c '"ok":true'; }
# programmed_after COUNT [HEX]: waits up to 30 s for a further successful
# program (holding these text bytes, in hex, when given).
programmed_after() {
  for _ in $(seq 300); do
    if (($(programs_logged) > $1)); then
      [[ -z "${2:-}" ]] || grep '"event":"program"' "$events" | tail -n 1 | grep -q "$2" || return 1
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# remote COMMAND [HEX]: a second start with the command programs the board.
# The editor closes its mailbox while a transfer still winds down, and a
# hand-over sent then is lost by design; so a start whose command left no
# program is repeated, at most three times.
remote() {
  local before
  for _ in 1 2 3; do
    before=$(programs_logged)
    second_start "$1" || return 1
    programmed_after "$before" "${2:-}" && return 0
  done
  return 1
}
# "Hello world" as the board logs it, in hex.
hello_hex=48656c6c6f20776f726c64
if remote '@text1`7`Hello world' "$hello_hex"; then
  pass "@text1 programmed the board with 'Hello world'"
else
  fail "@text1 did not program the board"
  sed 's/^/   /' "$events" "$scratch/board.err" "$scratch/second.log"
fi
if remote '@send' "$hello_hex"; then
  pass "@send programmed the board again with the open program"
else
  fail "@send did not program the board"
  sed 's/^/   /' "$events" "$scratch/board.err"
fi
kill -0 "$editor_pid" 2>/dev/null && pass "the editor still runs after the remote commands" || fail "the editor ended"

finish
