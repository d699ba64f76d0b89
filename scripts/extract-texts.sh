#!/usr/bin/env bash
# scripts/extract-texts.sh OUTPUT.pot: the catalogue template, every English
# text the programs hand to the interface catalogue, taken from the sources
# with xgettext. Texts are marked by the functions that translate them
# (Tr, T), by N_() in tables, and by the helpers that translate an argument
# (MakeAction, MarkTranslatable, Setting, makeLink).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$root"
# The product sources: tests, benchmarks and fuzz targets show nothing to a user.
find . \( -path ./tests -o -path ./bench -o -path ./fuzz -o -path './build*' -o -path ./.git \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort > "$work/files"

# A helper whose two arguments are both texts needs two passes: xgettext reads
# "2,4" as a singular and plural pair.
common=(--from-code=UTF-8 --language=C++ --sort-by-file --package-name=Banvero -k --files-from="$work/files")
xgettext "${common[@]}" -kTr -kT -kN_ -kMakeAction:2 -kMarkTranslatable:2 -kSetting:1 -kmakeLink:1 \
  -o "$work/first.pot"
xgettext "${common[@]}" -kMakeAction:4 -kMarkTranslatable:3 -kmakeLink:3 -o "$work/second.pot"
msgcat --use-first --sort-by-file -o "$work/merged.pot" "$work/first.pot" "$work/second.pot"
# The sources are UTF-8; the template says so, as the catalogues do.
sed 's/charset=CHARSET/charset=UTF-8/' "$work/merged.pot" > "$out"
