#!/usr/bin/env bash
# Sets up and builds everything, then runs every test: the normal build and
# its tests, a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer
# (with clang, which also builds the fuzz targets) and its tests, the Windows
# programs under Wine, and a short fuzzing run.
#
#   ./test.sh [--only PHASE[,PHASE...]]
#
# Phases, in the order they run: setup, qt-windows, build, test, asan-build,
# asan-test, windows-test, fuzz. --only runs the named ones (in that order) on
# what earlier runs left in the build folders. Each phase's wall time is
# printed as it ends, and all of them at the end.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
all_phases=(setup qt-windows build test asan-build asan-test windows-test fuzz)

usage() {
  echo "usage: ./test.sh [--only PHASE[,PHASE...]]   phases: ${all_phases[*]}" >&2
  exit 64
}
chosen=("${all_phases[@]}")
while (($#)); do
  case "$1" in
    --only) (($# >= 2)) || usage; IFS=, read -r -a chosen <<<"$2"; shift 2 ;;
    --only=*) IFS=, read -r -a chosen <<<"${1#--only=}"; shift ;;
    -h|--help) usage ;;
    *) echo "./test.sh: unknown argument '$1'" >&2; usage ;;
  esac
done
for phase in "${chosen[@]}"; do
  [[ " ${all_phases[*]} " == *" $phase "* ]] || { echo "./test.sh: unknown phase '$phase'" >&2; usage; }
done
wanted() { [[ " ${chosen[*]} " == *" $1 "* ]]; }

timings=()
report_timings() {
  ((${#timings[@]})) || return 0
  echo "== wall time per phase"
  printf '   %s\n' "${timings[@]}"
}
trap report_timings EXIT
# run_phase NAME FUNCTION: runs it when chosen, and keeps its wall time.
run_phase() {
  local name=$1 started
  wanted "$name" || return 0
  started=$(date +%s)
  echo "== $name"
  "$2"
  timings+=("$(printf '%-13s %5d s' "$name" $(($(date +%s) - started)))")
  echo "== $name: $(($(date +%s) - started)) s"
}
need_build() {
  [[ -f "$1/CTestTestfile.cmake" ]] || { echo "FAIL: $1 is not built (run the phase that builds it first)" >&2; exit 1; }
}

phase_setup() { "$root/scripts/setup.sh" test; }

# Qt for Windows, whenever mingw-w64 (posix threads) is installed: built once
# into a cache folder outside the tree; the build then makes Banvero.exe on it.
# BANVERO_WINDOWS_QT=0 leaves it out.
windows_qt_wanted() {
  [[ "${BANVERO_WINDOWS_QT:-1}" != 0 ]] && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1
}
phase_qt_windows() {
  windows_qt_wanted || { echo "left out (BANVERO_WINDOWS_QT=0 or no mingw-w64)"; return 0; }
  "$root/scripts/qt-mingw.sh" --check && { echo "already in the cache"; return 0; }
  echo "building it once into the cache"
  if ! "$root/scripts/qt-mingw.sh" >/dev/null; then
    if [[ "${CI:-}" == "true" ]]; then
      echo "FAIL: Qt for Windows could not be built (see above)" >&2
      exit 1
    fi
    echo "Qt for Windows could not be built: its tests are left out" >&2
  fi
}

phase_build() {
  local windows_qt=OFF
  if windows_qt_wanted && "$root/scripts/qt-mingw.sh" --check; then windows_qt=ON; fi
  "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBANVERO_TESTS=ON -DBANVERO_BENCH=ON -DBANVERO_WINDOWS=ON -DBANVERO_WINDOWS_QT=$windows_qt
}
# Every test runs once and every failure counts: a flaky test must show.
phase_test() {
  need_build "$root/build"
  ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -LE windows
}
phase_windows_test() {
  need_build "$root/build"
  ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -L windows --no-tests=ignore
}

# The sanitizer build is also the fuzzing build when clang is there: one
# instrumented compile of the whole tree serves the tests under the sanitizers
# and the fuzz targets.
asan_build="$root/build-asan"
phase_asan_build() {
  if command -v clang++ >/dev/null 2>&1; then
    # A folder configured by another compiler is started afresh.
    if [[ -f "$asan_build/CMakeCache.txt" ]] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$asan_build/CMakeCache.txt"; then
      rm -rf "$asan_build"
    fi
    CC=clang CXX=clang++ "$root/scripts/build.sh" "$asan_build" -DCMAKE_BUILD_TYPE=Debug \
      -DBANVERO_SANITIZE=ON -DBANVERO_FUZZ=ON -DBANVERO_BENCH=OFF
  else
    "$root/scripts/build.sh" "$asan_build" -DCMAKE_BUILD_TYPE=Debug -DBANVERO_SANITIZE=ON -DBANVERO_BENCH=OFF
  fi
}
phase_asan_test() {
  need_build "$asan_build"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$asan_build" --output-on-failure -j "$jobs"
}

phase_fuzz() {
  if ! command -v clang++ >/dev/null 2>&1; then
    if [[ "${CI:-}" == "true" ]]; then
      echo "FAIL: fuzzing needs clang (clang, libclang-rt-14-dev), which is not installed" >&2
      exit 1
    fi
    echo "left out: clang is not installed"
  elif grep -q '^BANVERO_FUZZ:BOOL=ON' "$asan_build/CMakeCache.txt" 2>/dev/null; then
    "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}" "$asan_build"
  else
    "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
  fi
}

run_phase setup phase_setup
run_phase qt-windows phase_qt_windows
run_phase build phase_build
run_phase test phase_test
run_phase asan-build phase_asan_build
run_phase asan-test phase_asan_test
run_phase windows-test phase_windows_test
run_phase fuzz phase_fuzz
