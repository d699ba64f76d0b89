#!/usr/bin/env bash
# desktop_files_test.sh DESKTOP_SOURCE_DIR RENDERED_ICON_DIR
# Validates the desktop entry and the MIME type with the freedesktop tools,
# builds a MIME database from our package file and checks what it says about
# string files, and checks the rendered icon sizes.
set -uo pipefail
source_dir=$1
icon_dir=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-desktop-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
check() {  # LABEL COMMAND...
  local label=$1
  shift
  if "$@"; then echo "ok: $label"; else echo "FAIL: $label"; failures=$((failures + 1)); fi
}
equals() { [[ "$1" == "$2" ]] || { echo "   got '$1', expected '$2'"; return 1; }; }

entry="$source_dir/banvero.desktop"
mime="$source_dir/banvero-mime.xml"
icon="$source_dir/banvero.svg"

check "desktop-file-validate banvero.desktop" desktop-file-validate "$entry"
key() { grep -m1 "^$1=" "$entry" | cut -d= -f2-; }
check "the editor opens one file" equals "$(key Exec)" "Banvero %f"
check "the entry offers the string-file type" equals "$(key MimeType)" "application/x-banvero-string;"
check "the entry names our icon" equals "$(key Icon)" "banvero"

check "xmllint: MIME package well-formed" xmllint --noout "$mime"
xpath() { xmllint --xpath "$1" "$mime" 2>/dev/null; }
ns='*[local-name()="mime-info"]/*[local-name()="mime-type"]'
check "MIME type name" equals "$(xpath "string(/$ns/@type)")" "application/x-banvero-string"
check "MIME comment" equals "$(xpath "string(/$ns/*[local-name()=\"comment\"][not(@xml:lang)])")" \
  "Banvero string File"
check "MIME comment in Russian" equals "$(xpath "string(/$ns/*[local-name()=\"comment\"][@xml:lang=\"ru\"])")" \
  "Строковый файл Banvero"

# The real database tool must accept the package and bind both extensions.
mkdir -p "$scratch/mime/packages"
cp "$mime" "$scratch/mime/packages/banvero.xml"
check "update-mime-database accepts the package" update-mime-database "$scratch/mime"
globs=$(cat "$scratch/mime/globs2" 2>/dev/null)
check "glob *.\$\$\$" grep -qxF '50:application/x-banvero-string:*.$$$' <<<"$globs"
check "glob *.\$\$1" grep -qxF '50:application/x-banvero-string:*.$$1' <<<"$globs"

check "xmllint: icon SVG well-formed" xmllint --noout "$icon"

# Rendered PNGs (when rsvg-convert was there at build time): width and height from the IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
if [[ -d "$icon_dir" ]]; then
  for size in 16 24 32 48 64 128 256; do
    png="$icon_dir/${size}x${size}/apps/banvero.png"
    check "icon ${size}x${size}" equals "$( [[ -f "$png" ]] && png_size "$png")" "${size}x${size}"
  done
else
  echo "   (no rendered icons: rsvg-convert was not installed at build time)"
fi

echo "$failures failed"
((failures == 0))
