#!/usr/bin/env bash
# deb_test.sh BUILD_DIR
# Makes the Debian package with `cpack -G DEB` (into a scratch folder) and
# checks its fields, computed dependencies and contents, then starts a
# program from the unpacked tree.
set -uo pipefail
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-deb-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if (cd "$build" && cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake") >"$scratch/cpack.log" 2>&1; then
  pass "cpack -G DEB"
else
  cat "$scratch/cpack.log"
  fail "cpack -G DEB"
  exit 1
fi
deb=$(find "$scratch/out" -maxdepth 1 -name 'banvero_*.deb' | head -n 1)
[[ -n "$deb" ]] || { echo "FAIL: no banvero_*.deb in $scratch/out"; ls -R "$scratch/out"; exit 1; }
pass "package file $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == banvero ]] && pass "Package: banvero" || fail "Package: $(field Package)"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] && pass "Architecture" || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 libhunspell libgif; do
  if [[ "$depends" == *"$library"* ]]; then pass "Depends names $library"; else fail "Depends lacks $library: $depends"; fi
done
[[ "$depends" == *"(>="* ]] && pass "Depends carries versions (computed)" || fail "Depends without versions: $depends"

dpkg-deb -c "$deb" | awk '{ print $1, $6, $7, $8 }' >"$scratch/contents"
has() {  # PATH [LINK_TARGET]
  local line
  line=$(grep -E "^[^ ]+ \./$1( |$)" "$scratch/contents" | head -n 1)
  if [[ -z "$line" ]]; then fail "$1 is not in the package"; return; fi
  if [[ $# -gt 1 && "$line" != *"-> $2" ]]; then fail "$1 links elsewhere: $line"; return; fi
  pass "$1"
}
for program in Banvero bv-flash banvero-cli banvero-board; do
  has "usr/lib/banvero/$program"
  has "usr/bin/$program" "../lib/banvero/$program"
done
for plugin in BV_Flash.so BV_Preview.so BV_Spell.so; do has "usr/lib/banvero/$plugin"; done
has usr/lib/banvero/locale/ru/LC_MESSAGES/default.mo
has usr/lib/banvero/locale/ka/LC_MESSAGES/default.mo
has usr/lib/banvero/manual/index.html
has usr/share/applications/banvero.desktop
has usr/share/mime/packages/banvero.xml
has usr/share/metainfo/io.banvero.banvero.metainfo.xml
has usr/share/icons/hicolor/scalable/apps/banvero.svg
has usr/share/icons/hicolor/48x48/apps/banvero.png
for page in Banvero bv-flash banvero-cli banvero-board; do has "usr/share/man/man1/$page.1.gz"; done
has usr/share/bash-completion/completions/banvero-cli
has usr/share/bash-completion/completions/banvero-board
if grep -qE '^[^ ]+ \./(usr/local|home|tmp|root|work)/' "$scratch/contents"; then
  fail "files outside /usr: $(grep -E '^[^ ]+ \./(usr/local|home|tmp|root|work)/' "$scratch/contents" | head -n 3)"
else
  pass "everything below /usr"
fi
if awk '$1 ~ /^-.....w/ || $1 ~ /^-........w/' "$scratch/contents" | grep -q .; then
  fail "group- or world-writable files: $(awk '$1 ~ /^-.....w/ || $1 ~ /^-........w/' "$scratch/contents" | head -n 3)"
else
  pass "no file writable by group or others (the plug-ins would be refused)"
fi

# The unpacked programs run from their folder and find their plug-ins there.
dpkg-deb -x "$deb" "$scratch/root"
out=$("$scratch/root/usr/bin/banvero-cli" --version 2>&1)
[[ "$out" == "banvero-cli (Banvero) "* ]] && pass "unpacked banvero-cli --version" || fail "unpacked banvero-cli: $out"
missing=$(find "$scratch/root/usr/lib/banvero" -type f -perm -u+x -exec sh -c 'ldd "$1" 2>/dev/null | grep "not found"' _ {} \; | head -n 3)
[[ -z "$missing" ]] && pass "every unpacked program finds its libraries" || fail "unresolved: $missing"

echo "$failures failure(s)"
[[ $failures -eq 0 ]]
