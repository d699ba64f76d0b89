#!/usr/bin/env bash
# Sets up, builds and starts the Banvero editor. Only what runs is built: the
# programs and their plug-ins, no tests, benchmarks, fuzz targets or Windows
# programs (./test.sh builds those).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh" run
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBANVERO_TESTS=OFF -DBANVERO_BENCH=OFF -DBANVERO_WINDOWS=OFF -DBANVERO_WINDOWS_QT=OFF
program="$root/build/bin"
if [[ -x "$program/Banvero" ]]; then
  exec "$program/Banvero" "$@"
fi
exec "$program/banvero-cli" libraries "$@"
