#!/usr/bin/env bash
# flash_window_test.sh WINDOWS_PROGRAM_FOLDER BANVERO_CLI
#
# The Windows flash-module window under Wine on a headless X server: started
# alone (bv-flash.exe, through BV_Flash.dll's Run entry) with Banvero.ini
# naming a simulated module that the Linux tool filled first, its window comes
# up with the module's caption and no error box; started without a module
# setting, it says that this build has no parallel-port driver. A screenshot
# of each is kept when FLASH_WINDOW_SHOTS names a folder. Fresh prefix and X
# server; both are removed however the test ends.
set -uo pipefail

windows_dir=$1
cli=$2
started=$SECONDS

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
wine_test_setup flashwin keep-display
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
for product in bv-flash.exe BV_Flash.dll Qt6Widgets.dll platforms/qwindows.dll; do
  [[ -f "$windows_dir/$product" ]] || { echo "FAIL: no $product in $windows_dir"; exit 1; }
done
[[ -x "$cli" ]] || { echo "FAIL: no banvero-cli at $cli"; exit 1; }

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

# The program folder as the installer lays it out.
program_dir="$scratch/Program Files/Banvero"
mkdir -p "$program_dir"
cp -r "$windows_dir"/. "$program_dir/"

echo "-- a simulated module with two files, stored by the Linux tool"
module="$scratch/boards/module.img"
mkdir -p "$scratch/boards"
printf 'Цены дня\r\n' >"$scratch/boards/Прайс.\$\$\$"
printf 'news\r\n' >"$scratch/boards/news.txt"
for file in "Прайс.\$\$\$" news.txt; do
  "$cli" flash --module "sim:$module" store "$scratch/boards/$file" >/dev/null || fail "storing $file"
done
listed=$("$cli" flash --module "sim:$module" list 2>&1)
[[ "$listed" == *"news.txt"* ]] && pass "the module holds: $(tr -s ' ' <<<"$listed" | tr '\n' '|')" ||
  fail "the module lists: $listed"

# shot NAME: a picture of the screen, when asked for.
shot() {
  [[ -n "${FLASH_WINDOW_SHOTS:-}" ]] || return 0
  mkdir -p "$FLASH_WINDOW_SHOTS"
  xwd -root -silent 2>/dev/null | convert xwd:- "$FLASH_WINDOW_SHOTS/$1.png" 2>/dev/null ||
    import -window root "$FLASH_WINDOW_SHOTS/$1.png" 2>/dev/null || echo "   (no screenshot tool)"
}
# window_named PATTERN: the first visible window whose name matches, within
# about 60 s while the program runs.
window_named() {
  local window=
  for waited in $(seq 1 120); do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [[ -n "$window" ]] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.5
  done
  printf '%s' "$window"
}
stop_program() {
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  program_pid=
  WINEPREFIX="$WINEPREFIX" "$wineserver" -k >/dev/null 2>&1
  WINEPREFIX="$WINEPREFIX" "$wineserver" -w >/dev/null 2>&1
}

echo "-- the window on the simulated module"
printf '[Flash]\r\nModule=sim:%s\r\n' "$(winpath "$module")" >"$program_dir/Banvero.ini"
timeout 300 "$wine" "$program_dir/bv-flash.exe" >"$scratch/flash.log" 2>&1 &
program_pid=$!
window=$(window_named '^Flash Sender')
if [[ -n "$window" ]]; then
  pass "the window is up after $((SECONDS - started)) s: '$(xdotool getwindowname "$window")'"
  sleep 2  # any message box of the opening comes up with the window
  boxes=$(xdotool search --onlyvisible --name '^(Error|Information|Warning|Flash-Module Error)$' 2>/dev/null | wc -l)
  ((boxes == 0)) && pass "no message box: the module opened" || fail "$boxes message box(es) at opening"
  shot flash-window-simulated
else
  cat "$scratch/flash.log"
  fail "no Flash Sender window"
fi
stop_program

echo "-- without a module setting: no parallel-port driver on Windows"
rm -f "$program_dir/Banvero.ini"
timeout 300 "$wine" "$program_dir/bv-flash.exe" >"$scratch/flash.log" 2>&1 &
program_pid=$!
box=$(window_named '^Information$')
if [[ -n "$box" ]]; then
  pass "the window says so in a box named 'Information'"
  shot flash-window-no-driver
else
  cat "$scratch/flash.log"
  fail "no 'Information' box about the missing driver"
fi
stop_program

elapsed=$((SECONDS - started))
echo "-- $failures failed, ${elapsed} s"
((failures == 0))
