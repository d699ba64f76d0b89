#!/usr/bin/env bash
# scripts/build.sh BUILD_DIR [cmake options...]: configures (once) and builds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
shift
jobs=$(nproc 2>/dev/null || echo 2)
# A compiler cache, when installed, makes a rebuild of unchanged sources (a
# second build folder, a fresh clone at another path) nearly free: paths are
# taken relative to the source root, so clones share the cache.
if command -v ccache >/dev/null 2>&1 && [[ "${BANVERO_CCACHE:-1}" != 0 ]]; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
mkdir -p "$build"
log="$build/configure.log"
cmake -S "$root" -B "$build" "$@" > "$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" -j "$jobs"
