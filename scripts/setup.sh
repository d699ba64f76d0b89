#!/usr/bin/env bash
# scripts/setup.sh [run|test]: installs the Debian packages that are not
# installed yet: for running, those of scripts/debian-packages.txt; for the
# tests (the default), those and scripts/debian-packages-test.txt.
# Idempotent; needs root (or sudo) only when something is missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lists=("$here/debian-packages.txt")
case "${1:-test}" in
  run) ;;
  test) lists+=("$here/debian-packages-test.txt") ;;
  *) echo "usage: scripts/setup.sh [run|test]" >&2; exit 64 ;;
esac
mapfile -t wanted < <(grep -hvE '^\s*(#|$)' "${lists[@]}" | awk '{print $1}')
missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == *"install ok installed"* ]] || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
echo "Installing Debian packages: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
