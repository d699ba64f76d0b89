#!/usr/bin/env bash
# win32_layer_test.sh WIN32_LAYER_CHECK_EXE BANVERO_BOARD
#
# The Win32 platform layer of the shell under Wine, in a fresh headless prefix:
# the instance mutex and the mailslot hand-over between two processes, the
# settings store against our profile rules, the settings file's place, the
# shell's open verb, and the registry's present-port list with a COM port that
# Wine maps to the board simulator's pseudo-terminal. The prefix, its wine
# server and the simulator are removed however the test ends.
set -uo pipefail

check_exe=$1
board=$2

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
wine_test_setup win32
board_pid=

wine_test_cleanup() { [[ -n "$board_pid" ]] && kill "$board_pid" 2>/dev/null; }
wine_require "$check_exe" "$board"
# check LABEL ARGS...: runs the check program, shows its lines, counts a failure.
check() {
  local label=$1
  shift
  if wine_run "$program_exe" "$@"; then pass "$label"; else fail "$label"; fi
}

wine_boot

# The program in a folder with a blank, as under "Program Files".
program_dir="$scratch/Program Files/Banvero"
mkdir -p "$program_dir"
program_exe="$program_dir/win32-layer-check.exe"
cp "$check_exe" "$program_exe"

echo "-- instance mutex and mailslot hand-over"
check "hand-over between two starts" handover

echo "-- settings store"
mkdir -p "$scratch/settings"
check "settings store" ini "$(winpath "$scratch/settings")"

echo "-- settings file place"
check "beside a program in a writable folder" settings-path beside
touch "$program_dir/Banvero.ini"
chmod 444 "$program_dir/Banvero.ini"
check "in the application data when the file beside is read-only" settings-path user
rm -f "$program_dir/Banvero.ini"

echo "-- shell open verb"
# Handlers of our own for a document type and for mail links record what they get.
handlers="$scratch/handlers"
mkdir -p "$handlers"
printf '@echo off\r\necho %%~1> "%%~dp0opened.txt"\r\n' >"$handlers/record.bat"
record_cmd="\"$(winpath "$handlers/record.bat")\" \"%1\""
wine_run reg add 'HKCR\.bvdoc' /ve /d BanveroCheckDocument /f >/dev/null 2>&1 &&
  wine_run reg add 'HKCR\BanveroCheckDocument\shell\open\command' /ve /d "$record_cmd" /f >/dev/null 2>&1 &&
  wine_run reg add 'HKCR\mailto\shell\open\command' /ve /d "$record_cmd" /f >/dev/null 2>&1 ||
  fail "registering the check handlers"
# opened_with EXPECTED: the handler wrote EXPECTED (it runs apart from us: wait for it).
opened_with() {
  local waited
  for waited in $(seq 1 100); do
    [[ -s "$handlers/opened.txt" ]] && break
    sleep 0.2
  done
  local got
  got=$(tr -d '\r' <"$handlers/opened.txt" 2>/dev/null | sed 's/ *$//')
  rm -f "$handlers/opened.txt"
  if [[ "$got" == "$1" ]]; then pass "the handler got $1"; else fail "the handler got '$got', expected '$1'"; fi
}
echo "manual" >"$scratch/manual.bvdoc"
check "a document opens" shell-open "$(winpath "$scratch/manual.bvdoc")" opened
opened_with "$(winpath "$scratch/manual.bvdoc")"
check "a mail link opens" shell-open 'mailto:info@example.com?subject=Banvero' opened
opened_with 'mailto:info@example.com?subject=Banvero'
check "a script is not started" shell-open "$(winpath "$handlers/record.bat")" refused
check "a missing document is reported" shell-open "$(winpath "$scratch/missing.bvdoc")" refused
sleep 1
[[ -e "$handlers/opened.txt" ]] && fail "something was opened after the refused ones"

echo "-- present-port list"
"$board" --library 1 --link "$scratch/board-tty" >"$scratch/board.out" 2>&1 &
board_pid=$!
for waited in $(seq 1 100); do
  [[ -e "$scratch/board-tty" ]] && break
  sleep 0.1
done
[[ -e "$scratch/board-tty" ]] || fail "the board simulator made no pseudo-terminal"
wine_run reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$scratch/board-tty" /f >/dev/null 2>&1 ||
  fail "mapping COM5"
# Wine reads its port mapping when its server starts.
wine_server_restart
wine_run reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' >/dev/null 2>&1
# The mapping is checked before anything is judged: COM5 must be the simulator's terminal.
mapped=$(readlink "$WINEPREFIX/dosdevices/com5" 2>/dev/null)
if [[ "$mapped" == "$scratch/board-tty" ]]; then pass "COM5 is mapped to the simulator"; else fail "COM5 is mapped to '$mapped'"; fi
check "the registry lists COM5" ports 5

wine_test_finish
