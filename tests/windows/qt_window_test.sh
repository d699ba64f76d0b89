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
source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
wine_test_setup qtwin keep-display
wine_require Xvfb xdotool "$check_exe"
wine_start_display
echo "   display $DISPLAY"
wine_boot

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
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
  [[ -n "$window" && -s "$report" ]] && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.5
done
if [[ -n "$window" ]]; then
  pass "a visible window named '$title' after $((SECONDS - wine_started)) s"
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

wine_test_finish
