#!/usr/bin/env bash
# make-installer.sh OUTPUT VERSION [--content DIR]... [--folder DIR]...
#
# Builds the Windows installer OUTPUT with makensis. The program folder it
# installs is assembled from the given folders: every file below a --content
# DIR lands at the same place below the program folder, and a --folder DIR
# lands as the sub-folder of its own name (for locale/ and manual/). A
# --folder whose name is already there is left out, so a folder the programs
# bring themselves wins. Banvero.exe must be among the files.
#
# The installer is rebuilt only when the assembled files, the script or the
# version changed (a stamp beside OUTPUT remembers them).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage() { echo "usage: $0 OUTPUT VERSION [--content DIR]... [--folder DIR]..." >&2; exit 2; }
(($# >= 2)) || usage
output=$1
version=$2
shift 2
[[ "$version" =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || { echo "make-installer: version '$version' is not 1 to 4 numbers" >&2; exit 2; }

mkdir -p "$(dirname "$output")"
output="$(cd "$(dirname "$output")" && pwd)/$(basename "$output")"
work=$(mktemp -d "${TMPDIR:-/tmp}/banvero-installer-XXXXXX")
trap 'rm -rf "$work"' EXIT
staging="$work/program"
mkdir -p "$staging"
while (($#)); do
  case $1 in
    --content)
      [[ -d "${2:-}" ]] || { echo "make-installer: no folder '${2:-}'" >&2; exit 2; }
      cp -a "$2/." "$staging/"
      shift 2 ;;
    --folder)
      [[ -d "${2:-}" ]] || { echo "make-installer: no folder '${2:-}'" >&2; exit 2; }
      name=$(basename "$2")
      [[ -e "$staging/$name" ]] || cp -a "$2" "$staging/$name"
      shift 2 ;;
    *) usage ;;
  esac
done
[[ -f "$staging/Banvero.exe" ]] || { echo "make-installer: no Banvero.exe among the program files" >&2; exit 1; }

makensis=$(command -v makensis || true)
[[ -n "$makensis" ]] || { echo "make-installer: makensis is not installed (Debian package nsis)" >&2; exit 1; }

# Names go into NSIS strings: a dollar sign is doubled, and characters that
# would end or bend a string, or that Windows does not allow in a name, are
# refused rather than guessed at.
while IFS= read -r -d '' path; do
  if [[ "$path" == *[\"\`\'\\*?\<\>\|:]* || "$path" == *'${'* || "$path" =~ [[:cntrl:]] ]]; then
    echo "make-installer: file name not supported in the installer: ${path#"$staging"/}" >&2
    exit 1
  fi
done < <(find "$staging" -mindepth 1 -print0)
nsis_text() { local text=$1; printf '%s' "${text//\$/\$\$}"; }
windows_path() { local p=$1; printf '%s' "${p//\//\\}"; }

files_nsh="$work/files.nsh"
unfiles_nsh="$work/unfiles.nsh"
: >"$files_nsh"
: >"$unfiles_nsh"
cd "$staging"
while IFS= read -r -d '' dir; do
  rel=${dir#.}
  rel=${rel#/}
  target='$INSTDIR'
  [[ -n "$rel" ]] && target+="\\$(windows_path "$(nsis_text "$rel")")"
  printf 'SetOutPath "%s"\n' "$target" >>"$files_nsh"
  while IFS= read -r -d '' file; do
    name=${file##*/}
    # The source path is taken as it is; the installed name is an NSIS string.
    printf 'File "/oname=%s" "%s"\n' "$(nsis_text "$name")" "$staging/${file#./}" >>"$files_nsh"
    printf 'Delete "%s\\%s"\n' "$target" "$(nsis_text "$name")" >>"$unfiles_nsh"
  done < <(find "$dir" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
done < <(find . -type d -print0 | sort -z)
printf 'SetOutPath "$INSTDIR"\n' >>"$files_nsh"
# Sub-folders deepest first, each only if empty.
while IFS= read -r -d '' dir; do
  printf 'RMDir "$INSTDIR\\%s"\n' "$(windows_path "$(nsis_text "${dir#./}")")" >>"$unfiles_nsh"
done < <(find . -mindepth 1 -type d -print0 | sort -zr)

defines=()
[[ -f bv-flash.exe ]] && defines+=(-DHAVE_FLASH)
[[ -f BV_InfoTip.dll ]] && defines+=(-DHAVE_INFOTIP)
[[ -f manual/index.html ]] && defines+=(-DHAVE_MANUAL)
version4=$version
while [[ $(tr -cd . <<<"$version4" | wc -c) -lt 3 ]]; do version4+=.0; done

stamp="$output.stamp"
fingerprint=$({
  printf '%s\n' "$version" "${defines[@]}"
  find . -type f -print0 | sort -z | xargs -0 -r sha256sum
  sha256sum "$here/Banvero.nsi" "$here/make-installer.sh"
} | sha256sum | cut -d' ' -f1)
if [[ -f "$output" && -f "$stamp" && "$(cat "$stamp")" == "$fingerprint" ]]; then
  echo "make-installer: $output is up to date"
  exit 0
fi

rm -f "$stamp"
"$makensis" -V2 -NOCD -DVERSION="$version" -DVERSION4="$version4" -DOUTFILE="$output" \
  -DFILES_NSH="$files_nsh" -DUNFILES_NSH="$unfiles_nsh" "${defines[@]}" "$here/Banvero.nsi"
echo "$fingerprint" >"$stamp"
echo "make-installer: $output ($(cd "$staging" && find . -type f | wc -l) files)"
