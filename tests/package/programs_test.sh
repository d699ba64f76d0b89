#!/usr/bin/env bash
# programs_test.sh PROGRAM_DIR
# --help and --version of the four programs, answered without a display and
# without touching settings, lock or mailbox; and the editor's plain message
# for a display that is set but does not answer.
set -uo pipefail
bin=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-programs-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime" "$scratch/config" "$scratch/state"

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# No display at all, and private folders of our own to look into afterwards.
quiet_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$scratch/runtime"
  XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" HOME="$scratch")
version=$(sed -n 's/^project(Banvero VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")

for program in Banvero bv-flash banvero-cli banvero-board; do
  out=$("${quiet_env[@]}" "$bin/$program" --version 2>"$scratch/err")
  status=$?
  if [[ $status -eq 0 && "$out" == "$program (Banvero) $version" && ! -s "$scratch/err" ]]; then
    pass "$program --version"
  else
    fail "$program --version: status $status, '$out', stderr '$(cat "$scratch/err")'"
  fi
  for flag in --help -h; do
    out=$("${quiet_env[@]}" "$bin/$program" "$flag" 2>"$scratch/err")
    status=$?
    if [[ $status -eq 0 && "$out" == *"Usage"* && "$out" == *"--version"* && "$out" == *"$program("* ]]; then
      pass "$program $flag"
    else
      fail "$program $flag: status $status, '$out', stderr '$(cat "$scratch/err")'"
    fi
  done
done

leftovers=$(find "$scratch/runtime" "$scratch/config" "$scratch/state" -mindepth 1 | head -n 3)
if [[ -z "$leftovers" ]]; then pass "help and version leave no file behind"; else fail "left behind: $leftovers"; fi

out=$("${quiet_env[@]}" "$bin/bv-flash" extra 2>&1)
status=$?
if [[ $status -eq 64 && "$out" == *'unexpected argument "extra"'* ]]; then
  pass "bv-flash refuses arguments"
else
  fail "bv-flash extra: status $status, '$out'"
fi

# An unknown option is wrong usage, never a file name to open; Qt's own
# options still pass (here to the display check, which follows).
for option in --bogus -x; do
  out=$("${quiet_env[@]}" "$bin/Banvero" "$option" 2>&1 >/dev/null)
  status=$?
  if [[ $status -eq 64 && "$out" == *"unknown option \"$option\""* && "$out" == *"Usage: Banvero"* ]]; then
    pass "Banvero refuses $option"
  else
    fail "Banvero $option: status $status, '$out'"
  fi
done
out=$("${quiet_env[@]}" "$bin/Banvero" -style fusion 2>&1)
status=$?
if [[ $status -eq 1 && "$out" == *"cannot open its window"* ]]; then
  pass "Banvero takes Qt's -style"
else
  fail "Banvero -style fusion: status $status, '$out'"
fi

# A display that is set but not there (ssh, tmux, sudo): a clear message and
# status 1, never Qt's abort.
out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:9871 XDG_RUNTIME_DIR="$scratch/runtime" \
  XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" timeout 60 "$bin/Banvero" 2>&1)
status=$?
if [[ $status -eq 1 && "$out" == *"Banvero cannot open its window: the display it was given (DISPLAY=:9871) does not answer"* &&
  "$out" != *"Reinstalling"* ]]; then
  pass "Banvero with a display that does not answer"
else
  fail "Banvero DISPLAY=:9871: status $status, '$out'"
fi
out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:9871 XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" \
  timeout 60 "$bin/bv-flash" 2>&1)
status=$?
if [[ $status -eq 1 && "$out" == *"bv-flash cannot open its window"* ]]; then
  pass "bv-flash with a display that does not answer"
else
  fail "bv-flash DISPLAY=:9871: status $status, '$out'"
fi

# A display that takes the connection and never answers (a hung X server):
# given up after 5 s with a message and status 1, before the editor takes its
# instance lock. Needs a free /tmp/.X11-unix/X<n> we may create.
silent_display=
for n in $(seq 61 99); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  mkdir -p /tmp/.X11-unix 2>/dev/null
  python3 - "/tmp/.X11-unix/X$n" "$scratch/listening" <<'PY' &
import os, signal, socket, sys, time
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
s = socket.socket(socket.AF_UNIX)
try:
    s.bind(sys.argv[1])
except OSError:
    sys.exit(0)
s.listen(8)
open(sys.argv[2], "w").close()
try:
    time.sleep(120)
finally:
    os.unlink(sys.argv[1])
PY
  listener_pid=$!
  for _ in $(seq 50); do [[ -e "$scratch/listening" ]] || sleep 0.1; done
  if [[ -e "$scratch/listening" ]]; then silent_display=":$n"; break; fi
  wait "$listener_pid"
done
if [[ -z "$silent_display" ]]; then
  echo "note: no free /tmp/.X11-unix/X<n> to bind; the silent display is not tried"
else
  trap 'kill "$listener_pid" 2>/dev/null; wait "$listener_pid"; rm -rf "$scratch"' EXIT
  for program in Banvero bv-flash; do
    rm -rf "$scratch/runtime"/*
    start=$SECONDS
    out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=$silent_display XDG_RUNTIME_DIR="$scratch/runtime" \
      XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" timeout 30 "$bin/$program" 2>&1)
    status=$?
    took=$((SECONDS - start))
    if [[ $status -eq 1 && "$out" == *"$program cannot open its window: the display $silent_display did not answer within 5 s"* &&
      $took -le 10 && -z "$(ls -A "$scratch/runtime")" ]]; then
      pass "$program with a display that never answers (${took} s)"
    else
      fail "$program DISPLAY=$silent_display (silent): status $status after ${took} s, '$out', runtime: $(ls -A "$scratch/runtime")"
    fi
  done
  kill "$listener_pid" 2>/dev/null
  wait "$listener_pid" 2>/dev/null
fi

echo "$failures failure(s)"
[[ $failures -eq 0 ]]
