#!/usr/bin/env bash
# deb_test.sh DEB_DIR
# The two Debian packages that deb_build.sh made: their fields, computed
# dependencies (no Qt in banvero-tools) and contents, which package holds which
# file, and the programs started from the unpacked trees.
set -uo pipefail
debs=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-deb-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

editor=$(find "$debs" -maxdepth 1 -name 'banvero_*.deb' | head -n 1)
tools=$(find "$debs" -maxdepth 1 -name 'banvero-tools_*.deb' | head -n 1)
[[ -f "$editor" && -f "$tools" ]] || { echo "FAIL: the packages are not in $debs (package-deb-build makes them)"; exit 1; }
declare -A deb=([editor]=$editor [tools]=$tools)
declare -A package=([editor]=banvero [tools]=banvero-tools)

# field DEB NAME
field() { dpkg-deb -f "$1" "$2"; }
version=$(field "$editor" Version)
changelog_version=$(head -n 1 "$(dirname "$0")/../../packaging/changelog" | sed -E 's/^banvero \(([^)]+)\).*/\1/')
[[ "$version" == "$changelog_version" ]] && pass "Version $version is the changelog's" \
  || fail "Version $version, the changelog's newest entry is $changelog_version"
for deb in "$editor" "$tools"; do
  name=$(basename "$deb")
  [[ "$(field "$deb" Architecture)" == "$(dpkg --print-architecture)" ]] && pass "$name: Architecture" || fail "$name: Architecture $(field "$deb" Architecture)"
  [[ "$(field "$deb" Version)" == "$version" ]] && pass "$name: Version" || fail "$name: Version $(field "$deb" Version)"
  [[ "$(field "$deb" Maintainer)" == "Banvero developers <dev@banvero.example.org>" ]] && pass "$name: Maintainer" || fail "$name: Maintainer $(field "$deb" Maintainer)"
  [[ "$(field "$deb" Homepage)" == https://* ]] && pass "$name: Homepage" || fail "$name: Homepage '$(field "$deb" Homepage)'"
  [[ "$(field "$deb" Depends)" == *"(>="* ]] && pass "$name: Depends carries versions (computed)" || fail "$name: Depends without versions: $(field "$deb" Depends)"
  # Private plug-ins in the program folder need no ldconfig run.
  if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Eq '(postinst|postrm|triggers)$'; then
    fail "$name: has maintainer scripts or triggers: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t | tr '\n' ' ')"
  else
    pass "$name: no maintainer scripts or triggers"
  fi
done
[[ "$(field "$editor" Package)" == banvero ]] && pass "Package: banvero" || fail "Package: $(field "$editor" Package)"
[[ "$(field "$tools" Package)" == banvero-tools ]] && pass "Package: banvero-tools" || fail "Package: $(field "$tools" Package)"

depends=$(field "$editor" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 libhunspell; do
  [[ "$depends" == *"$library"* ]] && pass "banvero Depends names $library" || fail "banvero Depends lacks $library: $depends"
done
recommends=$(field "$editor" Recommends)
for package in hunspell-en-us hunspell-ru xdg-utils; do
  [[ "$recommends" == *"$package"* ]] && pass "banvero Recommends $package" || fail "banvero Recommends lacks $package: $recommends"
done
depends=$(field "$tools" Depends)
[[ "$depends" == *libc6* && "$depends" == *libstdc++6* && "$depends" == *libgif* ]] && pass "banvero-tools Depends names libc6, libstdc++6 and libgif" || fail "banvero-tools Depends: $depends"
if [[ "$(field "$tools" Depends) $(field "$tools" Recommends)" =~ (libqt|qt6|libhunspell) ]]; then
  fail "banvero-tools needs ${BASH_REMATCH[1]}: $depends"
else
  pass "banvero-tools needs no Qt or Hunspell library"
fi

# contents DEB: "MODE PATH [-> TARGET]" per entry.
contents() { dpkg-deb -c "$1" | awk '{ $2 = $3 = $4 = $5 = ""; print }' | tr -s ' '; }
contents "$editor" >"$scratch/editor"
contents "$tools" >"$scratch/tools"
# has LIST PATH [LINK_TARGET]
has() {
  local line
  line=$(grep -E "^[^ ]+ \./$2( |$)" "$scratch/$1" | head -n 1)
  if [[ -z "$line" ]]; then fail "$2 is not in the $1 package"; return; fi
  if [[ $# -gt 2 && "$line" != *"-> $3" ]]; then fail "$2 links elsewhere: $line"; return; fi
  pass "$1: $2"
}
lacks() {
  if grep -qE "^[^ ]+ \./$2( |$)" "$scratch/$1"; then fail "$2 is in the $1 package"; else pass "$1 lacks $2"; fi
}
for program in Banvero bv-flash; do
  has editor "usr/lib/banvero/$program"
  has editor "usr/bin/$program" "../lib/banvero/$program"
  has editor "usr/share/man/man1/$program.1.gz"
  lacks tools "usr/lib/banvero/$program"
done
for program in banvero-cli banvero-board; do
  has tools "usr/lib/banvero/$program"
  has tools "usr/bin/$program" "../lib/banvero/$program"
  has tools "usr/share/man/man1/$program.1.gz"
  has tools "usr/share/bash-completion/completions/$program"
  lacks editor "usr/lib/banvero/$program"
  lacks editor "usr/bin/$program"
done
for plugin in BV_Flash.so BV_Preview.so BV_Spell.so; do has editor "usr/lib/banvero/$plugin"; done
has editor usr/share/banvero/locale/ru/LC_MESSAGES/default.mo
has editor usr/share/banvero/locale/ka/LC_MESSAGES/default.mo
has editor usr/share/banvero/manual/index.html
has editor usr/lib/banvero/locale ../../share/banvero/locale
has editor usr/lib/banvero/manual ../../share/banvero/manual
has editor usr/share/applications/banvero.desktop
has editor usr/share/mime/packages/banvero.xml
has editor usr/share/metainfo/io.banvero.banvero.metainfo.xml
has editor usr/share/icons/hicolor/scalable/apps/banvero.svg
has editor usr/share/icons/hicolor/48x48/apps/banvero.png
for unit in banvero-fleet@.service banvero-settime.timer banvero-program@.timer; do
  has tools "usr/lib/systemd/user/$unit"
done
has tools usr/share/doc/banvero-tools/examples/fleet/settime.conf
for list in editor tools; do
  has $list "usr/share/doc/${package[$list]}/copyright"
  has $list "usr/share/doc/${package[$list]}/changelog.gz"
  # Documents in the package's own folder only: the other may be missing.
  foreign=$(grep -E '^[^ ]+ \./usr/share/doc/[^/]+/' "$scratch/$list" | grep -vE "^[^ ]+ \./usr/share/doc/${package[$list]}/")
  [[ -z "$foreign" ]] && pass "$list: documents below usr/share/doc/${package[$list]}" || fail "$list: documents elsewhere: $foreign"
  if grep -qvE '^[^ ]+ \./(usr/|$)' "$scratch/$list"; then
    fail "$list: entries outside /usr: $(grep -vE '^[^ ]+ \./(usr/|$)' "$scratch/$list" | head -n 3)"
  else
    pass "$list: everything below /usr"
  fi
  # Owned by root, no file writable by group or others (the plug-ins would be refused).
  if dpkg-deb -c "${deb[$list]}" | awk '$2 != "root/root"' | grep -q .; then
    fail "$list: entries not owned by root: $(dpkg-deb -c "${deb[$list]}" | awk '$2 != "root/root"' | head -n 3)"
  else
    pass "$list: owned by root"
  fi
  if awk '$1 ~ /^[-d].....w/ || $1 ~ /^[-d]........w/' "$scratch/$list" | grep -q .; then
    fail "$list: writable by group or others: $(awk '$1 ~ /^[-d].....w/ || $1 ~ /^[-d]........w/' "$scratch/$list" | head -n 3)"
  else
    pass "$list: nothing writable by group or others"
  fi
done
# Both packages own each shared file of theirs alone: dpkg refuses to unpack a
# package whose file another installed package holds.
shared=$(comm -12 <(awk '$1 !~ /^d/ { print $2 }' "$scratch/editor" | sort) <(awk '$1 !~ /^d/ { print $2 }' "$scratch/tools" | sort))
[[ -z "$shared" ]] && pass "no file in both packages" || fail "in both packages: $shared"

# The changelog is gzip -9n: no name and no time stamp in its header.
dpkg-deb --fsys-tarfile "$tools" | tar -xO ./usr/share/doc/banvero-tools/changelog.gz >"$scratch/changelog.gz"
header=$(od -An -tx1 -N8 "$scratch/changelog.gz" | tr -d ' ')
[[ "$header" == 1f8b0800000000* ]] && pass "changelog.gz carries no name or time" || fail "changelog.gz header $header"
gzip -dc "$scratch/changelog.gz" | head -n 1 | grep -q "^banvero ($version) " && pass "changelog.gz names $version" \
  || fail "changelog.gz: $(gzip -dc "$scratch/changelog.gz" | head -n 1)"

# Unpacked, each package works alone: banvero-tools without the editor's files,
# the editor's programs finding their libraries and plug-ins.
dpkg-deb -x "$tools" "$scratch/tools-root"
out=$("$scratch/tools-root/usr/bin/banvero-cli" --version 2>&1)
[[ "$out" == "banvero-cli (Banvero) $version"* ]] && pass "unpacked banvero-cli --version" || fail "unpacked banvero-cli: $out"
out=$("$scratch/tools-root/usr/bin/banvero-board" --version 2>&1)
[[ "$out" == "banvero-board (Banvero) $version"* ]] && pass "unpacked banvero-board --version" || fail "unpacked banvero-board: $out"
dpkg-deb -x "$editor" "$scratch/editor-root"
for root in tools-root editor-root; do
  missing=$(find "$scratch/$root/usr/lib/banvero" -type f -perm -u+x -exec sh -c 'ldd "$1" 2>/dev/null | grep "not found"' _ {} \; | head -n 3)
  [[ -z "$missing" ]] && pass "$root: every program finds its libraries" || fail "$root: unresolved: $missing"
done
[[ -f "$scratch/editor-root/usr/lib/banvero/locale/ru/LC_MESSAGES/default.mo" ]] && pass "the catalogues are found through the program folder" \
  || fail "usr/lib/banvero/locale/ru/LC_MESSAGES/default.mo does not resolve"

echo "$failures failure(s)"
[[ $failures -eq 0 ]]
