#!/usr/bin/env bash
# Sets up, builds and starts the Banvero editor.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
program="$root/build/bin"
if [[ -x "$program/Banvero" ]]; then
  exec "$program/Banvero" "$@"
fi
exec "$program/banvero-cli" libraries "$@"
