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
started=$SECONDS

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
wine_test_setup preview keep-display
xvfb_pid=
program_pid=

cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null
  if [[ -d "$WINEPREFIX" ]]; then WINEPREFIX="$WINEPREFIX" "$wineserver" -k >/dev/null 2>&1 || true; fi
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

for tool in "$wine" Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
for product in BV_Preview.dll Qt6Widgets.dll platforms/qwindows.dll; do
  [[ -f "$windows_dir/$product" ]] || { echo "FAIL: no $product in $windows_dir"; exit 1; }
done
[[ -f "$check_exe" ]] || { echo "FAIL: no check program at $check_exe"; exit 1; }

echo "-- headless X server"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for waited in $(seq 1 100); do
  [[ -s "$scratch/display" ]] && break
  sleep 0.1
done
[[ -s "$scratch/display" ]] || { cat "$scratch/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$scratch/display")"

echo "-- wine prefix in $WINEPREFIX"
timeout 180 "$wine" wineboot -i >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log"; echo "FAIL: wineboot"; exit 1; }
echo "   prefix ready after $((SECONDS - started)) s"

program_dir="$scratch/Program Files/Banvero"
mkdir -p "$program_dir"
cp -r "$windows_dir"/. "$program_dir/"
cp "$check_exe" "$program_dir/"

echo "-- the preview window"
timeout 300 "$wine" "$program_dir/$(basename "$check_exe")" >"$scratch/check.log" 2>&1 &
program_pid=$!
window=
for waited in $(seq 1 120); do
  window=$(xdotool search --onlyvisible --name '^Preview - ' 2>/dev/null | head -n 1)
  [[ -n "$window" ]] && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.5
done
if [[ -n "$window" ]]; then
  pass "the preview window is up after $((SECONDS - started)) s: '$(xdotool getwindowname "$window")'"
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

elapsed=$((SECONDS - started))
echo "-- $failures failed, ${elapsed} s"
((failures == 0))
