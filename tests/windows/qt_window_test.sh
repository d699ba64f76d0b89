#!/usr/bin/env bash
# qt_window_test.sh QT_WINDOW_CHECK_EXE QT_PREFIX
#
# A Qt Widgets program built against our own Qt for Windows, deployed as the
# suite's programs are (scripts/windows-qt-deploy.sh), runs under Wine on a
# headless X server: its window must appear with the title given on its
# command line, on Qt's Windows platform plug-in with the windowsvista style.
# Fresh prefix and X server; both are removed however the test ends.
set -uo pipefail

check_exe=$1
qt=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
started=$SECONDS

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
wine_test_setup qtwin keep-display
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

winpath() { printf 'Z:%s' "${1//\//\\}"; }

for tool in "$wine" Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[[ -f "$check_exe" ]] || { echo "FAIL: no Qt check program at $check_exe"; exit 1; }

echo "-- headless X server"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for waited in $(seq 1 100); do
  [[ -s "$scratch/display" ]] && break
  sleep 0.1
done
[[ -s "$scratch/display" ]] || { cat "$scratch/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$scratch/display")"
echo "   display $DISPLAY"

echo "-- wine prefix in $WINEPREFIX"
timeout 180 "$wine" wineboot -i >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log"; echo "FAIL: wineboot"; exit 1; }
echo "   prefix ready after $((SECONDS - started)) s"

echo "-- deployment"
folder="$scratch/Program Files/Banvero Check"
if bash "$here/../../scripts/windows-qt-deploy.sh" "$qt" "$folder" "$check_exe"; then
  pass "deployed: $(cd "$folder" && find . -type f | sort | tr '\n' ' ')"
else
  fail "deployment"
  exit 1
fi

echo "-- the window"
title="Banvero Табло check $$"
report="$scratch/report.txt"
timeout 300 "$wine" "$folder/qt-window-check.exe" "$title" "$(winpath "$report")" 240 >"$scratch/program.log" 2>&1 &
program_pid=$!
window=
for waited in $(seq 1 300); do
  window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
  [[ -n "$window" && -s "$report" ]] && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.5
done
if [[ -n "$window" ]]; then
  pass "a visible window named '$title' after $((SECONDS - started)) s"
  name=$(xdotool getwindowname "$window" 2>/dev/null)
  [[ "$name" == "$title" ]] && pass "its title is exact" || fail "its title is '$name'"
  geometry=$(xdotool getwindowgeometry "$window" 2>/dev/null | awk '/Geometry/ { print $2 }')
  width=${geometry%x*}
  if [[ "$width" =~ ^[0-9]+$ ]] && ((width >= 300)); then pass "its size is $geometry"; else fail "its size is '$geometry'"; fi
else
  cat "$scratch/program.log"
  fail "no window named '$title' appeared"
fi

if [[ -s "$report" ]]; then
  expect_line() {
    if grep -qxF "$1" "$report"; then pass "$1"; else fail "no '$1' in the report: $(tr '\n' '|' <"$report")"; fi
  }
  expect_line "platform windows"
  expect_line "style windowsvista"
  expect_line "rows 3"
  expect_line "cell Платформа 2"
  expect_line "visible 1"
else
  fail "the program wrote no report"
fi

elapsed=$((SECONDS - started))
echo "-- $failures failed, ${elapsed} s"
((failures == 0))
