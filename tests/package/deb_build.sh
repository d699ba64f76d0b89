#!/usr/bin/env bash
# deb_build.sh BUILD_DIR OUT_DIR
# Makes the Debian packages with cpack into OUT_DIR (emptied first), for the
# package tests that read them: banvero_*.deb and banvero-tools_*.deb.
set -uo pipefail
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
if ! (cd "$build" && cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake") >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
status=0
for package in banvero banvero-tools; do
  found=("$out"/"${package}"_*.deb)
  if [[ ${#found[@]} -eq 1 && -f "${found[0]}" ]]; then
    echo "ok: $(basename "${found[0]}")"
  else
    echo "FAIL: no single ${package}_*.deb in $out:"; ls "$out"; status=1
  fi
done
exit $status
