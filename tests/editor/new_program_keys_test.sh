#!/usr/bin/env bash
# new_program_keys_test.sh EDITOR
#
# The editor on a headless X server with a window manager, driven by real key
# presses only: in a new program the first row's command list opens from the
# keyboard and Enter adds the command, Tab reaches its text, the text is typed
# and Ctrl+S saves the program under a typed name. Then F1, with no program
# on the path that opens links, says so in a message instead of nothing.
# Screenshots of each step stay in the scratch folder when a check fails.
set -uo pipefail

editor=$1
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
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY BROWSER DEFAULT_BROWSER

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

# A path holding the tools the editor needs but no program that opens links.
tools="$scratch/tools"
mkdir -p "$tools"
for tool in sh bash; do ln -s "$(command -v "$tool")" "$tools/$tool"; done

PATH="$tools" QT_QPA_PLATFORM=xcb "$editor" >"$scratch/editor.log" 2>&1 &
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

echo "-- F1 with no program for links"
keys F1
screenshot help
if wait_for_count "Warning" 1; then
  pass "a message says the manual could not be opened"
  keys Return
  wait_for_count "Warning" 0 || fail "the message stayed after Enter"
else
  fail "F1 showed no message"
fi

if ((failures > 0)); then
  echo "editor log:"
  cat "$scratch/editor.log"
  exit 1
fi
echo "all checks passed"
