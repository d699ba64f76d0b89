#!/usr/bin/env bash
# scripts/time-setup.sh [--run-only]: times the README's two set-up commands
# as a newcomer meets them: ./run.sh (up to the editor answering --version) and
# a first ./test.sh, each in a fresh clone of this checkout's HEAD with empty
# caches of its own (compiler cache, Qt for Windows), and prints
#
#   setup_run_seconds N
#   test_first_seconds N
#   cores N
#
# Debian packages already installed stay installed: on a fresh machine the
# figures include installing them, here they do not. --run-only leaves the
# long ./test.sh out. Needs the same rights as the commands it times.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
run_only=0
case "${1:-}" in
  --run-only) run_only=1 ;;
  "") ;;
  *) echo "usage: scripts/time-setup.sh [--run-only]" >&2; exit 64 ;;
esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-time-setup.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# Empty caches of its own: nothing an earlier build left is reused.
export CCACHE_DIR="$scratch/ccache" BANVERO_QT_MINGW_CACHE="$scratch/qt" XDG_CACHE_HOME="$scratch/cache"
export QT_QPA_PLATFORM=offscreen

# fresh_clone NAME: a clone of HEAD in the scratch folder, printed.
fresh_clone() {
  git clone -q --no-local "$root" "$scratch/$1"
  git -C "$scratch/$1" checkout -q "$(git -C "$root" rev-parse HEAD)"
  echo "$scratch/$1"
}
# seconds_of LOG COMMAND...: runs it with its output in LOG, prints its wall time.
seconds_of() {
  local log=$1 started
  shift
  started=$(date +%s)
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "time-setup: FAIL: $* (log above)" >&2
    exit 1
  fi
  echo $(($(date +%s) - started))
}

clone=$(fresh_clone run)
echo "setup_run_seconds $(seconds_of "$scratch/run.log" "$clone/run.sh" --version)"
if ((run_only == 0)); then
  clone=$(fresh_clone test)
  echo "test_first_seconds $(seconds_of "$scratch/test.log" "$clone/test.sh")"
fi
echo "cores $(nproc 2>/dev/null || echo 1)"
