#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS [BUILD_DIR]]: builds the libFuzzer targets with clang
# and runs each for SECONDS (split evenly), starting from the committed seed
# corpora. BUILD_DIR names a clang build already configured with
# BANVERO_FUZZ=ON (./test.sh's sanitizer build is one); without it the targets
# get a build folder of their own, build-fuzz.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-30}
build=${2:-}
if [[ -n "$build" ]]; then
  grep -q '^BANVERO_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null ||
    { echo "fuzz.sh: $build is not a build configured with BANVERO_FUZZ=ON" >&2; exit 1; }
else
  build="$root/build-fuzz"
  mkdir -p "$build"
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBANVERO_FUZZ=ON -DBANVERO_TESTS=OFF -DBANVERO_BENCH=OFF > "$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
fi
# Build only the fuzz targets (and what they link), not the windows.
mapfile -t names < <(cmake --build "$build" --target help | sed -n 's/^\.\.\. \(fuzz-[A-Za-z0-9_]*\).*/\1/p')
((${#names[@]})) || { echo "no fuzz targets"; exit 0; }
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${names[@]}"
mapfile -t targets < <(find "$build/bin" -maxdepth 1 -name 'fuzz-*' -type f -executable | sort)
((${#targets[@]})) || { echo "no fuzz targets"; exit 0; }
share=$(( seconds / ${#targets[@]} ))
((share > 0)) || share=1
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/seeds/${name#fuzz-}"
  [[ -d "$seeds" ]] || seeds=
  echo "-- $name for ${share}s"
  "$target" -max_total_time="$share" -max_len=8192 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" ${seeds:+"$seeds"} 2>"$build/$name.log" || { tail -n 60 "$build/$name.log"; exit 1; }
  grep -E '^#[0-9]+.*DONE|Done [0-9]+ runs' "$build/$name.log" | tail -n 1 || true
done
