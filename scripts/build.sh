#!/usr/bin/env bash
# scripts/build.sh BUILD_DIR [cmake options...]: configures (once) and builds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
shift
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$build"
log="$build/configure.log"
cmake -S "$root" -B "$build" "$@" > "$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" -j "$jobs"
