#!/usr/bin/env bash
# wine_cli_test.sh LINUX_CLI WINDOWS_CLI BOARD
#
# banvero-cli.exe under Wine, in one fresh prefix for every case:
#  - libraries, dump, encode, info and flash on a simulated module give the
#    same bytes (output, files, exit status) as the Linux tool, run in the
#    same folder on the same files;
#  - program, read and settime go to banvero-board boards (simple, ModBus,
#    Protocol 5C, and one that never answers) on a pseudo-terminal that the
#    prefix maps to COM1 through the registry. The mapping is read back, and
#    Wine's own device link checked, before any program may open COM1: an
#    unmapped COM port is never opened;
#  - the settings file is found beside the program when the user may write
#    it there, else in %APPDATA%;
#  - a board behind ser2net is programmed through tcp:// and rfc2217://.
# The prefix lives under a scratch HOME and is removed, with its wine server
# and the boards, however the test ends.
set -uo pipefail

linux_cli=$1
windows_cli=$2
board=$3

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_com1.sh"
wine_test_setup wine-cli
ser2net_pid=
wine_test_cleanup() {
  stop_board
  if [[ -n "$ser2net_pid" ]]; then kill "$ser2net_pid" 2>/dev/null; wait "$ser2net_pid" 2>/dev/null; fi
}
wine_require "$linux_cli" "$windows_cli" "$board"

wine_boot

# The program goes into a folder with a blank, as under "Program Files".
install_dir="$scratch/Program Files/Banvero"
mkdir -p "$install_dir"
cp "$windows_cli" "$install_dir/banvero-cli.exe"
exe="$install_dir/banvero-cli.exe"

# Both tools run in this folder on relative names, so their messages name the same files.
work="$scratch/work"
mkdir -p "$work"
cd "$work" || exit 1

# ---------------------------------------------------------------- same bytes
# The worked example of the string-file format: four commands, library 0.
printf '\x00\x14HELLO       \x00\x09\x00\x09\x00\x09\x00\x2f\xfb\x41\x42\x43\x00\x00\x4c\x00' >'worked.$$$'
cat >cyrillic.json <<'JSON'
{"library": 6, "commands": [{"code": 20, "text": "Привет"}, {"code": 9, "text": "2"}, {"code": 9, "text": "3"},
 {"code": 47, "text": "-128"}, {"code": 255, "text": "Бегущая строка €"}, {"code": 255, "hex": "41ff42"}]}
JSON
cat >bad.json <<'JSON'
{"library": 2, "commands": [{"code": 20, "text": "x"}, {"code": "twenty"}]}
JSON
"$linux_cli" encode cyrillic.json 'cyrillic.$$$' >/dev/null 2>&1 || fail "the Linux tool cannot write the fixture"
# No marker: the bytes of the library 6 file without its last two bytes.
head -c -2 'cyrillic.$$$' >nomarker.bin
printf 'no string file at all\n' >'text.$$$'

# same_bytes NAME ARGS...: both tools, same arguments; stdout, stderr and status must match.
same_bytes() {
  local name=$1
  shift
  "$linux_cli" "$@" >"$scratch/linux.out" 2>"$scratch/linux.err"
  local linux_status=$?
  wine_run "$exe" "$@" >"$scratch/windows.out" 2>"$scratch/windows.err"
  local windows_status=$?
  if [[ $linux_status -ne $windows_status ]]; then
    fail "$name: exit status $windows_status, the Linux tool gives $linux_status"
    sed 's/^/   /' "$scratch/windows.err"
  elif ! cmp -s "$scratch/linux.out" "$scratch/windows.out"; then
    fail "$name: output differs"
    diff <(od -c "$scratch/linux.out") <(od -c "$scratch/windows.out") | head -10
  elif ! cmp -s "$scratch/linux.err" "$scratch/windows.err"; then
    fail "$name: messages differ"
    diff "$scratch/linux.err" "$scratch/windows.err" | head -10
  else
    pass "$name (status $linux_status, $(wc -c <"$scratch/linux.out") bytes)"
  fi
}

same_bytes "libraries" libraries
same_bytes "libraries --json" libraries --json
same_bytes "dump of the worked example" dump 'worked.$$$'
same_bytes "dump --json of the worked example" dump --json 'worked.$$$'
same_bytes "dump --json of Cyrillic texts" dump --json 'cyrillic.$$$'
same_bytes "dump of a file without marker" dump --library 6 nomarker.bin
same_bytes "dump of a file that is no string file" dump --json 'text.$$$'
same_bytes "dump of a missing file" dump 'missing.$$$'
same_bytes "info of the worked example" info 'worked.$$$'
same_bytes "info of Cyrillic texts" info 'cyrillic.$$$'
same_bytes "encode of a bad command list" encode bad.json 'bad.$$$'

# encode: the files written must be the same bytes.
for mode in file stream; do
  flag=()
  [[ $mode == stream ]] && flag=(--stream)
  "$linux_cli" encode "${flag[@]}" cyrillic.json "linux-$mode.bin" >/dev/null 2>&1
  if wine_run "$exe" encode "${flag[@]}" cyrillic.json "windows-$mode.bin" >/dev/null 2>"$scratch/windows.err" &&
     cmp -s "linux-$mode.bin" "windows-$mode.bin"; then
    pass "encode writes the same $mode"
  else
    fail "encode writes another $mode"
    cat "$scratch/windows.err"
  fi
done

# flash on a simulated module: an image either tool wrote is read alike by both.
image=module.img
"$linux_cli" flash --module "sim:$image,busy=0" store 'worked.$$$' >/dev/null 2>&1 || fail "the Linux tool cannot store"
same_bytes "flash list of an image" flash --module "sim:$image,busy=0" list
same_bytes "flash free of an image" flash --module "sim:$image,busy=0" free
if wine_run "$exe" flash --module "sim:$image,busy=0" store 'cyrillic.$$$' >/dev/null 2>"$scratch/windows.err" &&
   "$linux_cli" flash --module "sim:$image,busy=0" restore 'CYRILLIC.$$$' back.bin >/dev/null 2>&1 &&
   cmp -s back.bin 'cyrillic.$$$'; then
  pass "flash store under Windows, restore under Linux"
else
  fail "flash store under Windows did not come back"
  cat "$scratch/windows.err"
fi
same_bytes "flash list after the Windows store" flash --module "sim:$image,busy=0" --json list

# ------------------------------------------------------------- boards on COM1
link="$scratch/com1"   # always points at the pseudo-terminal of the board of the moment
printf '[Common]\nAnswerDelay=300\n' >Banvero.ini

wine_map_com1 "$link" || wine_test_finish

cli_status=
cli() {
  wine_run "$exe" "$@" --port COM1 --ini Banvero.ini >"$scratch/windows.out" 2>"$scratch/windows.err"
  cli_status=$?
  return $cli_status
}
# say_why: what the program and the board said, for a failed check.
say_why() {
  echo "   exit status $cli_status; the program said:"
  sed 's/^/     /' "$scratch/windows.err"
  echo "   the board logged:"
  sed 's/^/     /' "$events" "$scratch/board.err"
}

# Simple protocol: a program goes to the board and comes back byte for byte; then the clock.
for library in 0 6; do
  file='worked.$$$'
  [[ $library == 6 ]] && file='cyrillic.$$$'
  start_board "$board" --library "$library" --address 2 || continue
  if cli program "$file" --address 2 && board_event program 2; then
    pass "program, simple protocol, library $library"
  else
    fail "program, simple protocol, library $library"
    say_why
  fi
  if cli read "back-$library.bin" --library "$library" --address 2 && cmp -s "back-$library.bin" "$file"; then
    pass "read gives back the program, library $library"
  else
    fail "read, library $library"
    say_why
  fi
  if cli settime --library "$library" --address 2 && board_event clock 2; then
    pass "settime, simple protocol, library $library"
  else
    fail "settime, simple protocol, library $library"
    say_why
  fi
done

# ModBus (library 3) and Protocol 5C (library 12): program and clock.
for library in 3 12; do
  printf '{"library": %d, "commands": [{"code": 255, "text": "%s"}]}' "$library" \
    "$(printf 'w%.0s' $(seq 600))" >"long-$library.json"
  "$linux_cli" encode "long-$library.json" "long-$library.\$\$\$" >/dev/null 2>&1 || fail "no fixture for $library"
  start_board "$board" --library "$library" --address 4 || continue
  if cli program "long-$library.\$\$\$" --address 4 && board_event program 4; then
    pass "program, library $library"
  else
    fail "program, library $library"
    say_why
  fi
  if cli settime --library "$library" --address 4 && board_event clock 4; then
    pass "settime, library $library"
  else
    fail "settime, library $library"
    say_why
  fi
done

# The settings file: Banvero.ini beside the program when the user may write it
# there, else %APPDATA%\Banvero\Banvero.ini.
# Each maps COM1 to a closed local TCP port, so the refusal shows which file was
# read; without either, COM1 is the board again.
appdata=$(wine_run cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
appdata_unix=$(wine_run winepath -u "$appdata" 2>/dev/null | tr -d '\r')
refused='tcp://127.0.0.1:1'
settings_case() {
  local where=$1 file=$2
  printf '[Common]\nAnswerDelay=300\n[Ports]\nCOM1=%s\n' "$refused" >"$file"
  wine_run "$exe" settime --port COM1 --library 0 --address 2 >/dev/null 2>"$scratch/windows.err"
  local status=$?
  rm -f "$file"
  if [[ $status -eq 1 ]] && grep -q "$refused" "$scratch/windows.err"; then
    pass "the settings come from $where"
  else
    fail "the settings do not come from $where (status $status)"
    say_why
  fi
}
start_board "$board" --library 0 --address 2
if [[ -n "$appdata_unix" ]]; then
  settings_case "Banvero.ini beside the program" "$install_dir/Banvero.ini"
  # A Banvero.ini beside the program that the user may not write (no port
  # mapping in it) sends the settings to the application data folder.
  mkdir -p "$appdata_unix/Banvero"
  printf '[Common]\nAnswerDelay=300\n' >"$install_dir/Banvero.ini"
  chmod a-w "$install_dir/Banvero.ini"
  settings_case "the application data folder" "$appdata_unix/Banvero/Banvero.ini"
  rm -f "$install_dir/Banvero.ini"
else
  fail "no application data folder in the prefix"
fi
if wine_run "$exe" settime --port COM1 --library 0 --address 2 >/dev/null 2>"$scratch/windows.err" &&
   board_event clock 2; then
  pass "without a settings file COM1 is the Windows port"
else
  fail "without a settings file COM1 is not the Windows port"
  say_why
fi

# The transfer log: the Windows tool's transfers in %LOCALAPPDATA%\Banvero,
# read back by its own log command.
if wine_run "$exe" log --json >"$scratch/log.json" 2>"$scratch/windows.err" &&
   grep -q '"command": *"settime"' "$scratch/log.json" && grep -q '"ok": *true' "$scratch/log.json" &&
   grep -q '"ok": *false' "$scratch/log.json"; then
  pass "the transfers are in the transfer log"
else
  fail "the transfers are not in the transfer log"
  head -c 600 "$scratch/log.json"
  say_why
fi

# Serial servers through Winsock: ser2net serves the board's terminal on two
# loopback ports, one raw TCP and one RFC 2217.
ser2net=$(command -v ser2net || { [[ -x /usr/sbin/ser2net ]] && echo /usr/sbin/ser2net; } || true)
if [[ -z "$ser2net" ]]; then
  if [[ "${CI:-}" == true ]]; then fail "ser2net is not installed"; else echo "skipped: serial servers (no ser2net)"; fi
else
  start_board "$board" --library 0 --address 2
  pty=$(readlink "$link")
  base=$((20000 + RANDOM % 20000))
  cat >"$scratch/ser2net.yaml" <<YAML
connection: &raw
  accepter: tcp,127.0.0.1,$base
  connector: serialdev,$pty,9600n81,local
connection: &rfc
  accepter: telnet(rfc2217),tcp,127.0.0.1,$((base + 1))
  connector: serialdev,$pty,9600n81,local
YAML
  "$ser2net" -n -u -c "$scratch/ser2net.yaml" -P "$scratch/ser2net.pid" >"$scratch/ser2net.log" 2>&1 &
  ser2net_pid=$!
  # Listening once a probe connection is accepted; the probe is gone before the tool connects.
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$((base + 1))") 2>/dev/null && break
    sleep 0.1
  done
  sleep 0.3
  for url in "rfc2217://127.0.0.1:$((base + 1))" "tcp://127.0.0.1:$base"; do
    : >"$events"
    if wine_run "$exe" program 'worked.$$$' --port "$url" --address 2 --ini Banvero.ini >/dev/null \
         2>"$scratch/windows.err" && board_event program 2; then
      pass "program through ${url%%:*}:// (Winsock)"
    else
      fail "program through $url"
      say_why
    fi
    sleep 0.3
  done
  kill "$ser2net_pid" 2>/dev/null
  wait "$ser2net_pid" 2>/dev/null
  ser2net_pid=
fi

# A board that never answers: the transfer fails, and says so.
start_board "$board" --library 0 --silent
cli program 'worked.$$$' --address 1
status=$?
if [[ $status -eq 1 ]] && grep -q "Device not Respond." "$scratch/windows.err"; then
  pass "a silent board is reported as not responding"
else
  fail "silent board: status $status"
  say_why
fi
stop_board

wine_test_finish
