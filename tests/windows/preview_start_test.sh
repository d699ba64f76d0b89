#!/usr/bin/env bash
# preview_start_test.sh WINDOWS_PROGRAM_FOLDER PREVIEW_START_CHECK_EXE
#
# The Windows preview plug-in under Wine on a headless X server: a host that
# launches it as the editor does (presence test, version check, start entry)
# runs from the program folder beside BV_Preview.dll and Qt; the preview window
# must come up named after the board, and closing it must end the launch as
# done. A screenshot is kept when PREVIEW_SHOTS names a folder. Fresh prefix and
# X server; both are removed however the test ends.
set -uo pipefail

windows_dir=$1
check_exe=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
wine_test_setup preview keep-display
wine_require Xvfb xdotool "$windows_dir/BV_Preview.dll" "$windows_dir/Qt6Widgets.dll" \
  "$windows_dir/platforms/qwindows.dll" "$check_exe"
wine_start_display
wine_boot

program_dir="$scratch/Program Files/Banvero"
mkdir -p "$program_dir"
cp -r "$windows_dir"/. "$program_dir/"
cp "$check_exe" "$program_dir/"

echo "-- the preview window"
timeout 300 "$wine" "$program_dir/$(basename "$check_exe")" >"$scratch/check.log" 2>&1 &
program_pid=$!
if window=$(wine_window_named '^Preview - ' "$program_pid"); then
  pass "the preview window is up after $((SECONDS - wine_started)) s: '$(xdotool getwindowname "$window")'"
  if [[ -n "${PREVIEW_SHOTS:-}" ]]; then
    mkdir -p "$PREVIEW_SHOTS"
    sleep 2  # some frames played
    import -window root "$PREVIEW_SHOTS/preview-window.png" 2>/dev/null || echo "   (no screenshot tool)"
  fi
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  xdotool key --window "$window" Escape >/dev/null 2>&1
else
  fail "no preview window"
fi
# The launch ends when the window is closed.
for waited in $(seq 1 60); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$program_pid" 2>/dev/null; then
  fail "the launch did not end after the window was closed"
else
  wait "$program_pid"
  status=$?
  program_pid=
  ((status == 0)) && pass "the host reports a sound launch" || fail "the host ended with $status"
fi
sed 's/^/   /' "$scratch/check.log"

wine_test_finish
