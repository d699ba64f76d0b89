#!/usr/bin/env bash
# lintian_test.sh DEB_DIR
# Debian's package checker on the two packages that deb_build.sh made, with
# its pedantic and informational tags shown: any error or warning fails.
# Overrides the packages ship (packaging/lintian/) are honoured and listed.
set -uo pipefail
debs=$1
mapfile -t packages < <(find "$debs" -maxdepth 1 -name 'banvero*.deb' | sort)
if [[ ${#packages[@]} -ne 2 ]]; then
  echo "FAIL: expected banvero and banvero-tools in $debs, found: ${packages[*]:-nothing}"
  exit 1
fi
output=$(lintian --pedantic --display-info --show-overrides --fail-on error,warning "${packages[@]}" 2>&1)
status=$?
[[ -n "$output" ]] && echo "$output"
# lintian's own failure (exit 1) must not pass for a clean result either.
if [[ $status -ne 0 ]]; then
  echo "FAIL: lintian exited $status"
  exit 1
fi
if grep -qE '^[EW]: ' <<<"$output"; then
  echo "FAIL: lintian reported errors or warnings"
  exit 1
fi
echo "ok: lintian found no error or warning in $(basename -a "${packages[@]}" | tr '\n' ' ')"
