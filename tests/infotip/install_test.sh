#!/usr/bin/env bash
# install_test.sh BUILD_DIR EXPECTED_LIST PROGRAM...
# Installs the build into a temporary prefix, checks that the files of
# EXPECTED_LIST (one path below the prefix per line) and each PROGRAM with its
# link in bin/ are there, free of run paths into the build tree, and starts
# the installed programs from the prefix.
set -uo pipefail
build=$1
expected_list=$2
shift 2
programs=("$@")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-install-XXXXXX")
prefix="$scratch/prefix"
editor_pid=
board_pid=
cleanup() {
  [[ -n "$editor_pid" ]] && kill "$editor_pid" 2>/dev/null
  [[ -n "$board_pid" ]] && kill "$board_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  pass "cmake --install --prefix $prefix"
else
  cat "$scratch/install.log"
  fail "cmake --install"
  exit 1
fi

[[ -s "$expected_list" ]] || { echo "FAIL: no list of expected files ($expected_list)"; exit 1; }
mapfile -t expected < <({
  cat "$expected_list"
  for program in "${programs[@]}"; do printf 'lib/banvero/%s\nbin/%s\n' "$program" "$program"; done
} | sort -u)
for path in "${expected[@]}"; do
  [[ -n "$path" ]] || continue
  if [[ -e "$prefix/$path" ]]; then pass "$path"; else fail "$path is missing"; fi
  if [[ "$path" == bin/* ]]; then
    target=$(readlink "$prefix/$path")
    [[ "$target" == "../lib/banvero/${path#bin/}" ]] || fail "$path links to '$target'"
  fi
done

# Data folders of the program folder (catalogues, manual) travel with it.
for folder in locale manual help; do
  [[ -d "$build/bin/$folder" ]] || continue
  missing=$(cd "$build/bin/$folder" && find . -type f | while IFS= read -r f; do
    [[ -f "$prefix/lib/banvero/$folder/$f" ]] || echo "$f"
  done)
  if [[ -z "$missing" ]]; then pass "lib/banvero/$folder"; else fail "lib/banvero/$folder lacks: $missing"; fi
done

# Every installed ELF file finds its libraries and none points into the build tree.
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q $'\x7fELF' || continue
  name=${file#"$prefix/"}
  if ldd "$file" 2>&1 | grep -q 'not found'; then fail "$name: $(ldd "$file" | grep 'not found' | head -n 1)"; fi
  if readelf -d "$file" 2>/dev/null | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
    fail "$name has a run path into the build tree"
  fi
done < <(find "$prefix/lib/banvero" -type f -print0)

# The command-line tool, started through its link from another folder.
cd "$scratch"
libraries=$("$prefix/bin/banvero-cli" libraries 2>&1)
if [[ $? -eq 0 && "$libraries" == *"2x16 Library via RS-485"* ]]; then
  pass "installed banvero-cli libraries"
else
  fail "installed banvero-cli libraries: $libraries"
fi
printf 'AB\0\0L\x03' >"$scratch/program.\$\$\$"
tip=$("$prefix/bin/banvero-cli" info "$scratch/program.\$\$\$" 2>&1)
if [[ "$tip" == *'Designed for "Library ModBus 1x12 via RS-232".' ]]; then
  pass "installed banvero-cli info"
else
  fail "installed banvero-cli info: $tip"
fi

# The board simulator, when it is part of the build: its first line names its pseudo-terminal.
if [[ -x "$prefix/bin/banvero-board" ]]; then
  "$prefix/bin/banvero-board" --library 0 >"$scratch/board.out" 2>&1 &
  board_pid=$!
  for _ in $(seq 30); do
    [[ -s "$scratch/board.out" ]] && break
    sleep 0.1
  done
  if head -n 1 "$scratch/board.out" | grep -q '^/dev/'; then
    pass "installed banvero-board opened $(head -n 1 "$scratch/board.out")"
  else
    fail "installed banvero-board: $(head -c 500 "$scratch/board.out")"
  fi
  kill "$board_pid" 2>/dev/null
  wait "$board_pid" 2>/dev/null
  board_pid=
fi

# The editor, when it is part of the build: it must start on the offscreen
# platform from the prefix and still be running a few seconds later.
if [[ -x "$prefix/bin/Banvero" ]]; then
  mkdir -p "$scratch/home" "$scratch/runtime"
  chmod 700 "$scratch/runtime"
  HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/home/.config" \
    QT_QPA_PLATFORM=offscreen "$prefix/bin/Banvero" >"$scratch/editor.log" 2>&1 &
  editor_pid=$!
  sleep 3
  if kill -0 "$editor_pid" 2>/dev/null; then
    pass "installed editor started offscreen"
    kill "$editor_pid"
    wait "$editor_pid" 2>/dev/null
  else
    wait "$editor_pid"
    fail "installed editor ended at once (status $?): $(head -c 2000 "$scratch/editor.log")"
  fi
  editor_pid=
fi

echo "$failures failed"
((failures == 0))
