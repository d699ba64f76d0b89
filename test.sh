#!/usr/bin/env bash
# Sets up and builds everything, then runs every test: the normal build, a
# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer, and a short
# fuzzing run when clang is present.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
# Every test runs once and every failure counts: a flaky test must show.
"$root/scripts/setup.sh"

# Qt for Windows, whenever mingw-w64 (posix threads) is installed: built once
# into a cache folder outside the tree; the build then makes Banvero.exe on it.
# BANVERO_WINDOWS_QT=0 leaves it out.
windows_qt=()
if [[ "${BANVERO_WINDOWS_QT:-1}" != 0 ]] && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  if "$root/scripts/qt-mingw.sh" --check || { echo "== Qt for Windows (mingw-w64): building it once into the cache"; "$root/scripts/qt-mingw.sh" >/dev/null; }; then
    windows_qt=(-DBANVERO_WINDOWS_QT=ON)
  elif [[ "${CI:-}" == "true" ]]; then
    echo "FAIL: Qt for Windows could not be built (see above)" >&2
    exit 1
  else
    echo "== Qt for Windows could not be built: its tests are left out" >&2
  fi
fi

echo "== build and test (RelWithDebInfo)"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${windows_qt[@]}"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

echo "== build and test (Debug, address and undefined-behaviour sanitizers)"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DBANVERO_SANITIZE=ON -DBANVERO_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

if command -v clang++ >/dev/null 2>&1; then
  echo "== fuzzing"
  "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
elif [[ "${CI:-}" == "true" ]]; then
  echo "FAIL: fuzzing needs clang (clang, libclang-rt-14-dev), which is not installed" >&2
  exit 1
else
  echo "== fuzzing left out: clang is not installed"
fi
