#!/usr/bin/env bash
# Takes the manual's picture of the Windows editor: Banvero.exe from the
# build's win64 folder under Wine on a virtual X display (Xvfb), in a scratch
# prefix, with a small program open; writes manual/images/windows-main-window.png.
#   tools/screenshots/take-windows.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
[[ -f "$build/bin/win64/Banvero.exe" ]] || { echo "no $build/bin/win64/Banvero.exe (configure with -DBANVERO_WINDOWS_QT=ON)" >&2; exit 1; }
source "$root/tests/support/wine_prefix.sh"
wine_test_setup windows-shot keep-display
xvfb_pid=
cleanup() {
  if [[ -d "$WINEPREFIX" ]]; then "$wineserver" -k >/dev/null 2>&1 || true; fi
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n' <"$scratch/display")"
timeout 180 "$wine" wineboot -i >/dev/null 2>&1

mkdir -p "$scratch/Banvero" "$scratch/shop"
cp -r "$build/bin/win64/." "$scratch/Banvero/"
cat >"$scratch/shop/bakery.json" <<'JSON'
{"library": 0, "commands": [{"code": 20, "text": "BAKERY"}, {"code": 9, "text": "2"},
 {"code": 255, "text": "Fresh bread every morning"}, {"code": 9, "text": "3"},
 {"code": 255, "text": "Open 7:00 - 19:00"}]}
JSON
"$build/bin/banvero-cli" encode "$scratch/shop/bakery.json" "$scratch/shop/bakery.\$\$\$" >/dev/null
cd "$scratch/shop"
timeout 300 "$wine" "$scratch/Banvero/Banvero.exe" 'bakery.$$$' >/dev/null 2>&1 &
window=
for _ in $(seq 240); do
  window=$(xdotool search --onlyvisible --name 'bakery\.\$\$\$' 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]] && break
  sleep 0.5
done
[[ -n "$window" ]] || { echo "the editor's window did not appear" >&2; exit 1; }
sleep 3  # let the board view play its first frames
import -window "$window" "$root/manual/images/windows-main-window.png"
echo "wrote manual/images/windows-main-window.png ($(xdotool getwindowname "$window"))"
