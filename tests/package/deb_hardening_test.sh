#!/usr/bin/env bash
# deb_hardening_test.sh DEB_DIR [without-fortify]
# hardening-check on every ELF file of the two packages as they are shipped
# (stripped): PIE, stack protector, read-only relocations, immediate binding
# and, unless "without-fortify" (the sanitizer and Debug builds), the checked
# buffer functions. The control-flow protection line is left out: Debian 12's
# C start files carry no CET marks, so no program on the system passes it.
set -uo pipefail
debs=$1
options=(--nocfprotection)
[[ "${2:-}" == without-fortify ]] && options+=(--nofortify)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-hardening-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
checked=0
for deb in "$debs"/banvero_*.deb "$debs"/banvero-tools_*.deb; do
  [[ -f "$deb" ]] || { echo "FAIL: no package $deb"; failures=$((failures + 1)); continue; }
  root="$scratch/$(basename "$deb" .deb)"
  dpkg-deb -x "$deb" "$root"
  while IFS= read -r -d '' file; do
    [[ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" == '177ELF' ]] || continue
    checked=$((checked + 1))
    if report=$(hardening-check "${options[@]}" "$file" 2>&1); then
      echo "ok: ${file#"$root"/} ($(basename "$deb"))"
    else
      echo "FAIL: ${file#"$root"/} ($(basename "$deb")):"
      echo "$report"
      failures=$((failures + 1))
    fi
  done < <(find "$root" -type f -print0)
done
# The four programs and three plug-ins at least.
if ((checked < 7)); then
  echo "FAIL: only $checked ELF files in the packages"
  failures=$((failures + 1))
fi
echo "$checked ELF files checked, $failures failure(s)"
[[ $failures -eq 0 ]]
