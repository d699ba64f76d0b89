#!/usr/bin/env bash
# new_program_keys_test.sh EDITOR
#
# The editor on a headless X server with a window manager, driven by real key
# presses only: in a new program the first row's command list opens from the
# keyboard and Enter adds the command, Tab reaches its text, the text is typed
# and Ctrl+S saves the program under a typed name. Then F1 shows the manual
# in a window of the editor, and Bug Report, with no program on the path
# that opens links, says so in a message instead of nothing.
# Screenshots of each step stay in the scratch folder when a check fails.
set -uo pipefail

editor=$1
source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_editor_session.sh"
x11_start

# A path holding the tools the editor needs but no program that opens links.
tools="$scratch/tools"
mkdir -p "$tools"
for tool in sh bash; do ln -s "$(command -v "$tool")" "$tools/$tool"; done

editor_start PATH="$tools" -- "$editor"
pass "the editor is up: '$(xdotool getwindowname "$main")'"

echo "-- a command chosen by keyboard, its text typed, saved"
keys alt+Down
screenshot list-open
keys Return
keys Tab
type_text "HELLO"
keys Return
screenshot typed
saved="$scratch/files/hello.\$\$\$"
keys ctrl+s
if wait_for_count "Save As" 1; then
  keys ctrl+a
  type_text "$saved"
  keys Return
  wait_for_count "Save As" 0 || fail "the save dialog stayed"
else
  screenshot no-dialog
  fail "Ctrl+S opened no save dialog: the program held no command"
fi
for _ in $(seq 50); do [[ -s "$saved" ]] && break; sleep 0.1; done
screenshot saved
[[ -s "$saved" ]] && pass "the program was saved" || fail "no file was saved"
grep -q HELLO "$saved" 2>/dev/null && pass "the file holds the typed text" || fail "the file lacks the typed text"

echo "-- F1 shows the manual in a window of the editor; Escape closes it"
keys F1
if wait_for_count "Manual" 1; then
  screenshot manual
  pass "F1 shows the manual without a browser"
  keys Escape
  wait_for_count "Manual" 0 && pass "Escape closes the manual" || fail "the manual stayed after Escape"
else
  screenshot no-manual
  fail "F1 showed no manual window"
fi

echo "-- Help > Bug Report with no program for links"
keys alt+h Down Return
screenshot bug-report
if wait_for_count "Warning" 1; then
  pass "a message says the mail link could not be opened"
  keys Return
  wait_for_count "Warning" 0 || fail "the message stayed after Enter"
else
  fail "Bug Report showed no message"
fi

x11_finish
