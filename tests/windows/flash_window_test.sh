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
source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
wine_test_setup flashwin keep-display
wine_require Xvfb xdotool "$windows_dir/bv-flash.exe" "$windows_dir/BV_Flash.dll" "$windows_dir/Qt6Widgets.dll" \
  "$windows_dir/platforms/qwindows.dll" "$cli"
wine_start_display
wine_boot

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
stop_program() {
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  program_pid=
  wine_server_restart
}

echo "-- the window on the simulated module"
printf '[Flash]\r\nModule=sim:%s\r\n' "$(winpath "$module")" >"$program_dir/Banvero.ini"
timeout 300 "$wine" "$program_dir/bv-flash.exe" >"$scratch/flash.log" 2>&1 &
program_pid=$!
window=$(wine_window_named '^Flash Sender' "$program_pid")
if [[ -n "$window" ]]; then
  pass "the window is up after $((SECONDS - wine_started)) s: '$(xdotool getwindowname "$window")'"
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
box=$(wine_window_named '^Information$' "$program_pid")
if [[ -n "$box" ]]; then
  pass "the window says so in a box named 'Information'"
  shot flash-window-no-driver
else
  cat "$scratch/flash.log"
  fail "no 'Information' box about the missing driver"
fi
stop_program

wine_test_finish
