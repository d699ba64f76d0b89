#!/usr/bin/env bash
# wine_editor_test.sh WINDOWS_PROGRAM_FOLDER BOARD [SETUP_EXE]
#
# Banvero.exe, deployed with its Qt and mingw DLLs, under Wine on a headless
# X server in a fresh prefix; with SETUP_EXE, the suite as its installer puts
# it under "Program Files" (silent install), removed again at the end by its
# silent uninstaller:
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
setup=${3:-}
source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_com1.sh"
wine_test_setup wine-editor keep-display
wine_test_cleanup() { stop_board; }

wine_require Xvfb xdotool "$program_folder/Banvero.exe" "$program_folder/Qt6Widgets.dll" "$board"
wine_start_display
wine_boot

# The board first: COM1 must be mapped (and checked) before the editor runs.
wine_map_com1 "$scratch/com1" || wine_test_finish
start_board "$board" --library 0 || wine_test_finish

if [[ -n "$setup" ]]; then
  echo "-- silent install"
  install_dir="$WINEPREFIX/drive_c/Program Files/Banvero"
  if timeout 300 "$wine" "$setup" /S >"$scratch/setup.log" 2>&1 && [[ -f "$install_dir/Banvero.exe" ]]; then
    pass "$(basename "$setup") /S installed Banvero.exe into C:\\Program Files\\Banvero"
  else
    fail "the silent install did not put Banvero.exe into $install_dir"
    sed 's/^/   /' "$scratch/setup.log"
    wine_test_finish
  fi
else
  # The suite in a program folder with a blank, as under "Program Files".
  install_dir="$scratch/Program Files/Banvero"
  mkdir -p "$install_dir"
  cp -r "$program_folder/." "$install_dir/"
fi
exe="$install_dir/Banvero.exe"

# The files sit in a folder without blanks: a blank makes a hand-over two words.
work="$scratch/work"
mkdir -p "$work"
cd "$work" || exit 1
# The worked example of the string-file format: four commands, library 0.
printf '\x00\x14HELLO       \x00\x09\x00\x09\x00\x09\x00\x2f\xfb\x41\x42\x43\x00\x00\x4c\x00' >'first.$$$'
cp 'first.$$$' 'second.$$$'
cp 'first.$$$' 'табло.$$$'

# second_start ARGS...: a second Banvero.exe that must hand over and end by itself.
second_start() {
  wine_run "$exe" "$@" >"$scratch/second.log" 2>&1
}

echo "-- the first start shows its file"
timeout 900 "$wine" "$exe" 'first.$$$' >"$scratch/editor.log" 2>&1 &
program_pid=$!
if window=$(wine_window_named 'first\.\$\$\$' "$program_pid"); then
  pass "the window shows first.\$\$\$: '$(xdotool getwindowname "$window")' after $((SECONDS - wine_started)) s"
else
  fail "no window shows first.\$\$\$"
  sed 's/^/   /' "$scratch/editor.log"
  wine_test_finish
fi

echo "-- a second start hands its file over"
if second_start 'second.$$$'; then
  pass "the second start ended by itself (status 0)"
else
  fail "the second start did not end well (status $?)"
  sed 's/^/   /' "$scratch/second.log"
fi
if window=$(wine_window_named 'second\.\$\$\$' "$program_pid"); then
  pass "the first window now shows second.\$\$\$"
else
  fail "the first window does not show second.\$\$\$"
fi
# A name outside any single-byte code page arrives and opens intact.
if second_start 'табло.$$$' && wine_window_named 'табло\.\$\$\$' "$program_pid" >/dev/null; then
  pass "a Cyrillic file name is handed over and opened"
else
  fail "the first window does not show табло.\$\$\$"
  sed 's/^/   /' "$scratch/second.log"
fi
kill -0 "$program_pid" 2>/dev/null && pass "the first editor still runs" || fail "the first editor ended"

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
kill -0 "$program_pid" 2>/dev/null && pass "the editor still runs after the remote commands" || fail "the editor ended"

if [[ -n "$setup" ]]; then
  echo "-- silent uninstall"
  kill "$program_pid" 2>/dev/null
  wine_server_restart
  program_pid=
  # The uninstaller runs from a copy of itself in the temporary folder, and
  # the call returns before that copy has finished: wait for the prefix to settle.
  wine_run "$install_dir/Uninstall.exe" /S >"$scratch/uninstall.log" 2>&1
  wine_settle
  # The settings the editor saved beside itself are the user's, and stay.
  left=$(cd "$install_dir" 2>/dev/null && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
  if [[ -z "$left" || "$left" == "Banvero.ini " ]]; then
    pass "the uninstaller removed the suite (left: '${left% }')"
  else
    fail "left after the uninstall: $left"
  fi
  if wine_run reg query 'HKCR\.$$$' >/dev/null 2>&1; then
    fail "the .\$\$\$ association is still there"
  else
    pass "the .\$\$\$ association is gone"
  fi
fi

wine_test_finish
