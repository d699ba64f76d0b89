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
failures=0
pass() { echo "   ok: $*"; }
fail() {
  echo "   FAILED: $*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-keys-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  if ((failures == 0)) && [[ -z "${BANVERO_KEEP_SCRATCH:-}" ]]; then rm -rf "$scratch"; else echo "   screenshots and logs kept in $scratch"; fi
}
trap cleanup EXIT

export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_STATE_HOME=$scratch/state
export XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/data
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME" "$scratch/files"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY

# A display number of the server's own choosing, so parallel tests never meet.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
if [[ ! -s "$scratch/display" ]]; then
  fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
  exit 1
fi
export DISPLAY=":$(head -n 1 "$scratch/display")"
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)
sleep 1

shot=0
screenshot() {
  shot=$((shot + 1))
  import -window root "$scratch/$(printf '%02d' "$shot")-$1.png" 2>/dev/null || true
}

# Visible windows of the editor whose title is exactly $1.
windows_named() { xdotool search --all --onlyvisible --pid "$editor_pid" --name "^$1\$" 2>/dev/null; }
wait_for_count() {  # NAME COUNT: until that many such windows show (10 s)
  for _ in $(seq 100); do
    [[ $(windows_named "$1" | wc -l) -eq $2 ]] && return 0
    sleep 0.1
  done
  return 1
}
keys() { xdotool key --delay 60 "$@"; sleep 0.4; }
type_text() { xdotool type --delay 15 -- "$1"; sleep 0.3; }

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

QT_QPA_PLATFORM=xcb "$editor" "$opened" >"$scratch/editor.log" 2>&1 &
editor_pid=$!
pids+=("$editor_pid")
main=
for _ in $(seq 300); do
  main=$(xdotool search --onlyvisible --pid "$editor_pid" 2>/dev/null | head -n 1)
  [[ -n "$main" ]] && break
  sleep 0.1
done
if [[ -z "$main" ]]; then
  fail "the editor showed no window: $(cat "$scratch/editor.log")"
  exit 1
fi
sleep 1
xdotool windowactivate --sync "$main" 2>/dev/null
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

if ((failures > 0)); then
  echo "editor log:"
  cat "$scratch/editor.log"
  exit 1
fi
echo "all checks passed"
