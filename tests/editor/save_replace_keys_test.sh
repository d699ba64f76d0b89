#!/usr/bin/env bash
# save_replace_keys_test.sh EDITOR CLI
#
# The editor on a headless X server with a window manager, driven by real key
# presses as a keyboard user drives it: Save File As (File menu) under the
# name of a file that exists asks first. No (typed as N) leaves the file byte
# for byte and goes back to the file dialog; a name typed without extension
# is asked about in the same way; Yes (typed as Y) replaces the file.
# Screenshots of each step stay in the scratch folder when a check fails.
set -uo pipefail

editor=$1
cli=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_editor_session.sh"
x11_start

kept="$scratch/files/keep.\$\$\$"
printf '{"library": 0, "commands": [{"code": 255, "text": "KEEP THIS"}]}' >"$scratch/keep.json"
if ! "$cli" encode "$scratch/keep.json" "$kept" >/dev/null; then
  fail "the fixture could not be written"
  exit 1
fi
before=$(sha256sum "$kept" | cut -d' ' -f1)
opened="$scratch/files/other.\$\$\$"
printf '{"library": 0, "commands": [{"code": 255, "text": "OTHER"}]}' >"$scratch/other.json"
"$cli" encode "$scratch/other.json" "$opened" >/dev/null || fail "the second fixture could not be written"

editor_start -- "$editor" "$opened"
title=$(xdotool getwindowname "$main")
pass "the editor is up: '$title'"

dialog="Save As"
# File, then Save File As... (two down: Save File is greyed for an unchanged program and skipped).
open_save_dialog() {
  keys alt+f
  keys Down Down Return
  if wait_for_count "$dialog" 1; then return 0; fi
  screenshot no-dialog
  fail "File > Save File As... opened no '$dialog' dialog"
  return 1
}

echo "-- an existing name, answered No"
if open_save_dialog; then
  keys ctrl+a
  type_text "$kept"
  keys Return
  screenshot asked
  if wait_for_count "$dialog" 2; then pass "the name of an existing file is asked about"; else fail "no question came"; fi
  keys n
  screenshot after-no
  if wait_for_count "$dialog" 1; then pass "No goes back to the file dialog"; else fail "the dialog did not stay"; fi
  [[ $(sha256sum "$kept" | cut -d' ' -f1) == "$before" ]] && pass "the file is byte for byte as it was" ||
    fail "the file changed after No"

  echo "-- the same name without extension, answered No"
  keys ctrl+a
  type_text "$scratch/files/keep"
  keys Return
  screenshot asked-without-extension
  if wait_for_count "$dialog" 2; then pass "the name the extension completes is asked about"; else fail "no question came"; fi
  keys n
  wait_for_count "$dialog" 1 || fail "the dialog did not stay after the second No"
  keys Escape
  wait_for_count "$dialog" 0 || fail "Escape did not close the dialog"
  [[ $(sha256sum "$kept" | cut -d' ' -f1) == "$before" ]] && pass "still byte for byte as it was" ||
    fail "the file changed after the second No"
  [[ ! -e "$scratch/files/keep" ]] && pass "no file without extension was made" || fail "a file 'keep' was made"
  title_now=$(xdotool getwindowname "$main")
  [[ "$title_now" == "$title" ]] && pass "the window still shows the file it had" ||
    fail "the title became '$title_now'"
fi

echo "-- an existing name, answered Yes"
if open_save_dialog; then
  keys ctrl+a
  type_text "$kept"
  keys Return
  wait_for_count "$dialog" 2 || fail "no question came"
  keys y
  screenshot after-yes
  wait_for_count "$dialog" 0 || fail "the dialog stayed after Yes"
  for _ in $(seq 50); do [[ $(sha256sum "$kept" | cut -d' ' -f1) != "$before" ]] && break; sleep 0.1; done
  [[ $(sha256sum "$kept" | cut -d' ' -f1) == $(sha256sum "$opened" | cut -d' ' -f1) ]] &&
    pass "Yes replaces the file with the program in the window" || fail "the file was not replaced after Yes"
  title_now=$(xdotool getwindowname "$main")
  [[ "$title_now" == *keep.* ]] && pass "the window now names the file: '$title_now'" ||
    fail "the title is '$title_now'"
fi

x11_finish
