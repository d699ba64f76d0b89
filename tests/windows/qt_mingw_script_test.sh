#!/usr/bin/env bash
# qt_mingw_script_test.sh SOURCE_DIR
#
# The parts of scripts/qt-mingw.sh that decide without building: the apt
# source lines it adds (both file forms, only Debian's entries, idempotent),
# the cache folder named by the recipe (what builds Qt, not the script's wording), and the stamp that marks a finished
# build. All on files in a scratch folder.
set -uo pipefail

source_dir=$1
script="$source_dir/scripts/qt-mingw.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-qtscript-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
same_file() {  # LABEL ACTUAL EXPECTED_TEXT
  if [[ "$(cat "$2")" == "$3" ]]; then pass "$1"; else fail "$1:"$'\n'"$(cat "$2")"; fi
}

echo "-- source lines"
deb822="$scratch/debian.sources"
classic="$scratch/sources.list"
cat >"$deb822" <<'EOF'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
EOF
cat >"$classic" <<'EOF'
deb http://deb.debian.org/debian bookworm main
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.debian.org/debian-security bookworm-security main
deb-src http://deb.debian.org/debian bookworm main
# deb http://deb.debian.org/debian bookworm-backports main
deb https://packages.example.com/apt stable main
EOF
changed=$("$script" --add-source-lines "$deb822" "$classic" 2>/dev/null)
[[ "$changed" == $'changed\nchanged' ]] && pass "both files were changed" || fail "changes reported: '$changed'"
same_file "deb822: every stanza takes deb-src" "$deb822" "$(sed 's/^Types: deb$/Types: deb deb-src/' <<'EOF'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
EOF
)"
same_file "classic: a deb-src line for each Debian entry that lacks one, nothing else" "$classic" \
  "deb http://deb.debian.org/debian bookworm main
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.debian.org/debian-security bookworm-security main
deb-src http://deb.debian.org/debian bookworm main
# deb http://deb.debian.org/debian bookworm-backports main
deb https://packages.example.com/apt stable main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.debian.org/debian-security bookworm-security main"

cp "$deb822" "$scratch/deb822.before"
cp "$classic" "$scratch/classic.before"
changed=$("$script" --add-source-lines "$deb822" "$classic" 2>/dev/null)
if [[ -z "$changed" ]] && cmp -s "$deb822" "$scratch/deb822.before" && cmp -s "$classic" "$scratch/classic.before"; then
  pass "a second run changes nothing"
else
  fail "a second run changed something ('$changed')"
fi
changed=$("$script" --add-source-lines "$scratch/missing.sources" "$scratch/missing.list" 2>/dev/null)
[[ -z "$changed" && ! -e "$scratch/missing.sources" && ! -e "$scratch/missing.list" ]] &&
  pass "missing files stay missing" || fail "missing files: '$changed'"

echo "-- cache folder and stamp"
export BANVERO_QT_MINGW_CACHE="$scratch/cache"
prefix=$("$script" --print-prefix)
if [[ "$prefix" =~ ^"$scratch/cache/qt6-mingw-"[0-9a-f]{16}$ ]]; then pass "prefix $prefix"; else fail "prefix '$prefix'"; fi
"$script" --check && fail "--check passes without a build" || pass "--check fails without a build"
mkdir -p "$prefix/bin"
"$script" --check && fail "--check passes on an interrupted build (no stamp)" || pass "an interrupted build does not count"
touch "$prefix/banvero-qt-mingw.stamp"
"$script" --check && pass "--check passes once the stamp is there" || fail "--check fails with the stamp"

# The recipe: an identical copy names the same folder, a changed patch another.
copy="$scratch/copy"
mkdir -p "$copy/scripts/qt-mingw" "$copy/cmake"
cp "$script" "$copy/scripts/"
cp "$source_dir"/scripts/qt-mingw/*.patch "$copy/scripts/qt-mingw/"
cp "$source_dir/cmake/toolchain-mingw-w64-posix.cmake" "$copy/cmake/"
[[ "$("$copy/scripts/qt-mingw.sh" --print-prefix)" == "$prefix" ]] && pass "the same recipe, the same folder" ||
  fail "a copy of the recipe names another folder"
echo "# a comment only" >>"$copy/scripts/qt-mingw.sh"
[[ "$("$copy/scripts/qt-mingw.sh" --print-prefix)" == "$prefix" ]] && pass "a changed comment in the script, the same folder" ||
  fail "a comment in the script names another folder"
sed -i 's/-DCMAKE_BUILD_TYPE=Release/-DCMAKE_BUILD_TYPE=RelWithDebInfo/' "$copy/scripts/qt-mingw.sh"
[[ "$("$copy/scripts/qt-mingw.sh" --print-prefix)" != "$prefix" ]] && pass "a changed configure option, another folder" ||
  fail "a changed configure option names the same folder"
echo "# changed" >>"$copy/cmake/toolchain-mingw-w64-posix.cmake"
[[ "$("$copy/scripts/qt-mingw.sh" --print-prefix)" != "$prefix" ]] && pass "a changed toolchain, another folder" ||
  fail "a changed toolchain names the same folder"

echo "-- $failures failed"
((failures == 0))
