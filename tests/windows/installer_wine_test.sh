#!/usr/bin/env bash
# installer_wine_test.sh MAKE_INSTALLER VERSION WIN64_DIR LOCALE_DIR MANUAL_DIR INFOTIP_CLIENT
#
# Builds the installer from the Windows programs of this build (with a
# stand-in Banvero.exe while the editor is not built for Windows), installs it
# silently in a fresh, headless Wine prefix and checks the files, the file
# associations, the info tip (answered through the shell folder), the editor's
# App Paths entry, the Start menu and the Add/Remove programs entry. Then it
# uninstalls silently and compares the registry and drive C: with their state
# before the install: only the user's own files in the program folder remain.
set -uo pipefail

make_installer=$1
version=$2
win64=$3
locale=$4
manual=$5
client=$6

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
wine_test_setup installer
# Start-menu links would otherwise become desktop entries under $HOME.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
wine_require

echo "-- the installer"
content="$scratch/content"
mkdir -p "$content"
if [[ ! -f "$win64/Banvero.exe" ]]; then
  echo "   (no Windows editor in this build: banvero-cli.exe stands in for Banvero.exe)"
  cp "$win64/banvero-cli.exe" "$content/Banvero.exe"
fi
# A name with dollar signs, as string files have, in a sub-folder of its own.
mkdir -p "$content/examples"
printf 'L\x01' >"$content/examples/demo.\$\$\$"
setup="$scratch/out/Banvero-$version-setup.exe"
if bash "$make_installer" "$setup" "$version" --content "$win64" --content "$content" \
  --folder "$locale" --folder "$manual" >"$scratch/makensis.log" 2>&1; then
  pass "built $(basename "$setup")"
else
  cat "$scratch/makensis.log"
  fail "makensis"
  exit 1
fi
# Refusals: no editor among the files, a name NSIS strings cannot carry.
refused() {  # LABEL EXPECTED-MESSAGE ARGS...
  local label=$1 message=$2 output
  shift 2
  if output=$(bash "$make_installer" "$scratch/refused/setup.exe" "$version" "$@" 2>&1); then
    fail "$label: built anyway"
  elif [[ "$output" == *"$message"* && ! -e "$scratch/refused/setup.exe" ]]; then
    pass "$label: $output"
  else
    fail "$label: '$output'"
  fi
}
mkdir -p "$scratch/no-editor" "$scratch/odd-name"
printf 'MZ' >"$scratch/odd-name/Banvero.exe"
printf 'x' >"$scratch/no-editor/readme.txt"
printf 'x' >"$scratch/odd-name/say \"hi\".txt"
refused "no Banvero.exe" "no Banvero.exe" --content "$scratch/no-editor"
refused "a quote in a file name" "file name not supported" --content "$scratch/odd-name"
refused "a missing folder" "no folder" --content "$scratch/nowhere"

# What the program folder must hold, as relative paths.
expected="$scratch/expected.txt"
{
  (cd "$win64" && find . -type f)
  (cd "$content" && find . -type f)
  (cd "$(dirname "$locale")" && find "./$(basename "$locale")" -type f)
  (cd "$(dirname "$manual")" && find "./$(basename "$manual")" -type f)
  echo ./Uninstall.exe
} | sed 's|^\./||' | sort -u >"$expected"

wine_boot
wine_settle

drive_c="$WINEPREFIX/drive_c"
program="$drive_c/Program Files/Banvero"
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Banvero"

# snapshot NAME: the registry's software branches and the files of drive C:
# without the places Wine itself changes on every start. The empty "Shell
# Extensions\Blocked" keys are made by the shell when it first loads an
# extension (the info tip, asked for below), not by the installer.
snapshot() {
  local key i=0
  for key in 'HKLM\Software' 'HKCU\Software' 'HKLM\System\CurrentControlSet\Services'; do
    i=$((i + 1))
    wine_run reg export "$key" "$(winpath "$scratch/$1-$i.reg")" /y >/dev/null 2>&1 || fail "reg export $key"
  done
  cat "$scratch/$1"-*.reg | iconv -f UTF-16 -t UTF-8 | tr -d '\r' |
    grep -v -e '^#time=' -e '^\[.*\] [0-9]*$' -e '\\Shell Extensions\]$' -e '\\Shell Extensions\\Blocked\]$' |
    cat -s >"$scratch/$1.registry"
  (cd "$drive_c" && find . -path ./windows/temp -prune -o -path '*/Temp' -prune -o -print | sort) >"$scratch/$1.files"
}
snapshot before

echo "-- silent install"
if wine_run "$setup" /S >"$scratch/setup.log" 2>&1; then pass "setup /S exited 0"; else fail "setup /S exited $?"; fi
wine_settle

missing=0
while IFS= read -r rel; do
  [[ -f "$program/$rel" ]] || { fail "not installed: $rel"; missing=$((missing + 1)); }
done <"$expected"
((missing == 0)) && pass "all $(wc -l <"$expected") files in C:\\Program Files\\Banvero"
extra=$(cd "$program" && find . -type f | sed 's|^\./||' | sort | comm -13 "$expected" -)
[[ -z "$extra" ]] && pass "no other files" || fail "files nobody asked for: $extra"

reg_value() {  # KEY [VALUE]: the data of a string value (the default value without VALUE)
  local output
  if [[ $# -eq 2 ]]; then output=$(wine_run reg query "$1" /v "$2" 2>/dev/null) || return 1
  else output=$(wine_run reg query "$1" /ve 2>/dev/null) || return 1; fi
  printf '%s\n' "$output" | tr -d '\r' | awk '/REG_SZ/ { sub(/^.*REG_SZ[ \t]+/, ""); print; exit }'
}
expect_value() {  # KEY VALUE-NAME-OR-EMPTY EXPECTED
  local actual
  if [[ -n "$2" ]]; then actual=$(reg_value "$1" "$2"); else actual=$(reg_value "$1"); fi
  if [[ "$actual" == "$3" ]]; then pass "$1 ${2:-(default)} = $3"; else fail "$1 ${2:-(default)}: '$actual', expected '$3'"; fi
}
install_win='C:\Program Files\Banvero'
clsid='{5D3A7E23-4C1B-4F6A-9E2D-71B8C4A0F310}'
expect_value 'HKCR\.$$$' '' 'Banvero.StringFile'
expect_value 'HKCR\.$$1' '' 'Banvero.StringFile'
expect_value 'HKCR\Banvero.StringFile\shell\open\command' '' "\"$install_win\\Banvero.exe\" \"%1\""
expect_value 'HKCR\.$$$\shellex\{00021500-0000-0000-C000-000000000046}' '' "$clsid"
expect_value "HKCR\\CLSID\\$clsid\\ProgID" '' 'BV_InfoTip.BanveroInfoTip'
expect_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\Banvero.exe' 'Path' "$install_win\\"
expect_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Banvero' 'DisplayName' 'Banvero'
expect_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Banvero' 'DisplayVersion' "$version"
expect_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Banvero' 'UninstallString' "\"$install_win\\Uninstall.exe\""

links=(Banvero.lnk 'Uninstall Banvero.lnk' 'Banvero Manual.lnk')
[[ -f "$win64/bv-flash.exe" ]] && links+=('Flash Sender.lnk')
for link in "${links[@]}"; do
  [[ -f "$start_menu/$link" ]] && pass "Start menu: $link" || fail "Start menu: no $link"
done

echo "-- the info tip through the shell folder"
files="$scratch/files"
mkdir -p "$files"
printf 'AB\0L\x0b' >"$files/rs485.\$\$\$"
from_shell=$(wine_run "$client" shell-tip "$(winpath "$files/rs485.\$\$\$")" 2>&1 | tr -d '\r' | tr '\n' '/')
expected_tip='Banvero string File/File Size: 5 Bytes./Designed for "2x16 Library via RS-485"./'
[[ "$from_shell" == "$expected_tip" ]] && pass "shell folder tip: $from_shell" || fail "shell folder tip: '$from_shell'"

echo "-- the user's own files in the program folder"
printf '[Common]\r\nLang=1\r\n' >"$program/Banvero.ini"
printf 'L\x01' >"$program/my board.\$\$\$"
mkdir -p "$program/locale/ru/mine"
printf 'x' >"$program/locale/ru/mine/notes.txt"
user_files=$'Banvero.ini\nlocale/ru/mine/notes.txt\nmy board.$$$'

# Another program takes over the companion files after the install.
wine_run reg add 'HKCR\.$$1' /ve /d 'Other.File' /f >/dev/null 2>&1 || fail "reg add .\$\$1"

echo "-- silent uninstall"
if wine_run "$program/Uninstall.exe" /S >"$scratch/uninstall.log" 2>&1; then pass "Uninstall.exe /S exited 0"; else fail "Uninstall.exe /S exited $?"; fi
wine_settle

left=$(cd "$program" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
[[ "$left" == "$user_files" ]] && pass "only the user's files are left: $(tr '\n' ' ' <<<"$left")" ||
  fail "left in the program folder: '$(tr '\n' ' ' <<<"$left")', expected the user's files only"
[[ ! -e "$start_menu" ]] && pass "the Start-menu folder is gone" || fail "Start menu still has: $(ls "$start_menu")"
expect_value 'HKCR\.$$1' '' 'Other.File'
wine_run reg delete 'HKCR\.$$1' /f >/dev/null 2>&1
rm -rf "$program"
snapshot after
if diff "$scratch/before.registry" "$scratch/after.registry" >"$scratch/registry.diff"; then
  pass "the registry is as before the install"
else
  fail "registry differs from before the install:"
  head -n 40 "$scratch/registry.diff"
fi
if diff "$scratch/before.files" "$scratch/after.files" >"$scratch/files.diff"; then
  pass "drive C: is as before the install"
else
  fail "drive C: differs from before the install:"
  head -n 40 "$scratch/files.diff"
fi

echo "-- an info tip that cannot be registered is reported, not passed over"
broken="$scratch/broken"
mkdir -p "$broken"
cp "$win64/banvero-cli.exe" "$broken/BV_InfoTip.dll"
if bash "$make_installer" "$scratch/out/broken-setup.exe" "$version" --content "$win64" --content "$content" \
  --content "$broken" >"$scratch/makensis-broken.log" 2>&1; then
  wine_run "$scratch/out/broken-setup.exe" /S >/dev/null 2>&1
  status=$?
  wine_settle
  [[ $status -eq 3 ]] && pass "setup /S exited 3" || fail "setup /S with a broken info tip exited $status, expected 3"
  if wine_run reg query 'HKCR\.$$$\shellex\{00021500-0000-0000-C000-000000000046}' >/dev/null 2>&1; then
    fail "the .\$\$\$ info-tip binding was written for a DLL that did not register"
  else
    pass "no info-tip binding for it"
  fi
  [[ -f "$program/Banvero.exe" ]] && pass "the rest is installed" || fail "Banvero.exe is not installed"
else
  cat "$scratch/makensis-broken.log"
  fail "makensis with a broken info tip"
fi

wine_test_finish
