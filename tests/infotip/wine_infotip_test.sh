#!/usr/bin/env bash
# wine_infotip_test.sh BANVERO_CLI BV_INFOTIP_DLL INFOTIP_CLIENT
#
# Registers BV_InfoTip.dll in a fresh, headless Wine prefix, checks its registry
# keys, drives it through COM with our client (by ProgID, through the type
# library and through the shell folder), compares every tip with what
# `banvero-cli info` prints for the same file, and unregisters it. The prefix
# lives under a scratch HOME and is removed, with its wine server, however the
# test ends.
set -uo pipefail

cli=$1
dll=$2
client=$3

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
wine_test_setup wine
wine_require "$cli"
wine_boot

# The DLL goes into a folder with a blank, as under "Program Files".
install_dir="$scratch/Program Files/Banvero"
mkdir -p "$install_dir"
cp "$dll" "$install_dir/BV_InfoTip.dll"
dll_win=$(winpath "$install_dir/BV_InfoTip.dll")

clsid='{5D3A7E23-4C1B-4F6A-9E2D-71B8C4A0F310}'
libid='{5D3A7E20-4C1B-4F6A-9E2D-71B8C4A0F310}'
iid='{5D3A7E21-4C1B-4F6A-9E2D-71B8C4A0F310}'
progid='BV_InfoTip.BanveroInfoTip'
clsid_key="HKCR\\CLSID\\$clsid"

# reg_value KEY [VALUE]: prints the data of a value (the default value without VALUE).
reg_value() {
  local output
  if [[ $# -eq 2 ]]; then
    output=$(wine_run reg query "$1" /v "$2" 2>/dev/null) || return 1
  else
    output=$(wine_run reg query "$1" /ve 2>/dev/null) || return 1
  fi
  printf '%s\n' "$output" | tr -d '\r' | awk '/REG_SZ/ { sub(/^.*REG_SZ[ \t]+/, ""); print; exit }'
}
expect_value() {  # KEY VALUE-NAME-OR-EMPTY EXPECTED
  local actual
  if [[ -n "$2" ]]; then actual=$(reg_value "$1" "$2"); else actual=$(reg_value "$1"); fi
  if [[ "$actual" == "$3" ]]; then pass "$1 ${2:-(default)} = $3"; else fail "$1 ${2:-(default)}: '$actual', expected '$3'"; fi
}
key_exists() { wine_run reg query "$1" >/dev/null 2>&1; }

echo "-- regsvr32"
if wine_run regsvr32 /s "$dll_win" >/dev/null 2>&1; then pass "regsvr32"; else fail "regsvr32"; fi

expect_value "$clsid_key" "" "BanveroInfoTip Object"
expect_value "$clsid_key\\InprocServer32" "ThreadingModel" "Apartment"
expect_value "$clsid_key\\ProgID" "" "$progid"
expect_value "$clsid_key\\Version" "" "1.0"
expect_value "$clsid_key\\TypeLib" "" "$libid"
expect_value "HKCR\\$progid" "" "BanveroInfoTip Object"
expect_value "HKCR\\$progid\\Clsid" "" "$clsid"
expect_value "HKCR\\TypeLib\\$libid\\1.0" "" "Project1 Library"
expect_value "HKCR\\Interface\\$iid\\TypeLib" "" "$libid"
server_path=$(reg_value "$clsid_key\\InprocServer32")
server_unix=$(wine_run winepath -u "$server_path" 2>/dev/null | tr -d '\r')
if [[ -n "$server_path" && "$server_path" != *" "* && -n "$server_unix" &&
  "$(readlink -f "$server_unix")" == "$(readlink -f "$install_dir/BV_InfoTip.dll")" ]]; then
  pass "InprocServer32 is the short path $server_path of the DLL"
else
  fail "InprocServer32 '$server_path' should be the short form of $dll_win"
fi

echo "-- tips through COM, compared with banvero-cli info"
files="$scratch/files"
mkdir -p "$files"
make_file() { printf "$2" >"$files/$1"; }
make_file 'rs485.$$$' 'AB\0L\x0b'
make_file 'unknown.$$$' 'AB\0L\x0c'
make_file 'zero-before-last.$$$' 'L\x03\0\x05'
make_file 'two.$$$' 'L\x01'
make_file 'empty.$$$' ''
make_file 'last-l.$$$' 'xL\x05yL'
{ head -c 3996 /dev/zero | tr '\0' 'A'; printf '\0\0L\x07'; } >"$files/size4000.\$\$\$"
make_file 'with blank.$$$' '\0\0L\x03'
make_file 'café.$$$' '\0L\x09'

# name|expected lines joined by "/", or "=" for "the same as banvero-cli info only"
cases=(
  'rs485.$$$|Banvero string File/File Size: 5 Bytes./Designed for "2x16 Library via RS-485".'
  'unknown.$$$|Banvero string File/File Size: 5 Bytes./Library: Unknown.'
  'zero-before-last.$$$|Banvero string File/File Size: 4 Bytes.'
  'two.$$$|Banvero string File/File Size: 2 Bytes.'
  'empty.$$$|Banvero string File/File Size: 0 Bytes.'
  'last-l.$$$|='
  'size4000.$$$|Banvero string File/File Size: 4000 Bytes./Designed for "Double Tablo 2x32 Library via RS-232".'
  'with blank.$$$|='
  'café.$$$|='
  'missing.$$$|'
)
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  expected=${entry#*|}
  from_dll=$(wine_run "$client" tip "$(winpath "$files/$name")" 2>&1 | tr '\n' '/')
  from_cli=$("$cli" info "$files/$name" 2>/dev/null | tr '\n' '/')
  from_dll=${from_dll%/}
  from_cli=${from_cli%/}
  [[ "$expected" == "=" ]] && expected=$from_cli
  if [[ "$from_dll" == "$expected" && "$from_dll" == "$from_cli" ]]; then
    pass "$name: ${from_dll:-<empty tip>}"
  else
    fail "$name: dll '$from_dll', banvero-cli '$from_cli', expected '$expected'"
  fi
done

# tip_is_empty LABEL COMMAND...: the client succeeds and prints nothing.
tip_is_empty() {
  local label=$1 output
  shift
  if output=$(wine_run "$client" "$@" 2>&1) && [[ -z "$output" ]]; then pass "$label: empty tip"; else fail "$label: '$output'"; fi
}

# A file held open without sharing by another program.
tip_is_empty "locked file" tip-locked "$(winpath "$files/rs485.\$\$\$")"

# A name with no form in the ANSI code page (1252 here): the file exists, the tip is empty.
cp "$files/rs485.\$\$\$" "$files/日本.\$\$\$"
if wine_run "$client" exists "$(winpath "$files/日本.\$\$\$")"; then
  tip_is_empty "name outside the ANSI code page" tip "$(winpath "$files/日本.\$\$\$")"
else
  fail "the client does not see $files/日本.\$\$\$"
fi
# A name whose best-fit ANSI form (ā -> a) names another, existing file.
cp "$files/rs485.\$\$\$" "$files/a.\$\$\$"
cp "$files/rs485.\$\$\$" "$files/ā.\$\$\$"
tip_is_empty "best-fit name not followed" tip "$(winpath "$files/ā.\$\$\$")"

# A file beyond 4 GiB (sparse): the size shows its low 32 bits, the marker is still found.
huge="$files/huge.\$\$\$"
if truncate -s 5G "$huge" 2>/dev/null; then
  printf 'AL\x03' >>"$huge"
  from_dll=$(wine_run "$client" tip "$(winpath "$huge")" 2>&1 | tr '\n' '/')
  expected='Banvero string File/File Size: 1073741827 Bytes./Designed for "Library ModBus 1x12 via RS-232"./'
  if [[ "$from_dll" == "$expected" ]]; then pass "5 GiB file: $from_dll"; else fail "5 GiB file: '$from_dll'"; fi
  rm -f "$huge"
else
  echo "   (no sparse files here: 5 GiB case skipped)"
fi

echo "-- type library"
typelib=$(wine_run "$client" typelib 2>&1 | tr -d '\r')
for line in 'library BV_InfoTip 1.0 | Project1 Library' \
  'interface IBanveroInfoTip | Dispatch interface for BanveroInfoTip Object' \
  'coclass BanveroInfoTip | BanveroInfoTip Object'; do
  if grep -qxF "$line" <<<"$typelib"; then pass "$line"; else fail "type library: no '$line' in: $typelib"; fi
done

echo "-- COM contract of the DLL and the object"
if checks=$(wine_run "$client" checks "$dll_win" "$(winpath "$files/rs485.\$\$\$")" 2>&1); then
  pass "$(tail -n 1 <<<"$checks")"
else
  echo "$checks"
  fail "contract checks"
fi

echo "-- the shell folder asks for IQueryInfo through the .\$\$\$ binding"
shell_file=$(winpath "$files/rs485.\$\$\$")
if wine_run "$client" shell-tip "$shell_file" >/dev/null 2>&1; then
  fail "the shell gave a tip before the .\$\$\$ binding was written"
fi
wine_run reg add "HKCR\\.\$\$\$\\shellex\\{00021500-0000-0000-C000-000000000046}" /ve /d "$clsid" /f >/dev/null 2>&1 ||
  fail "writing the .\$\$\$ shellex key"
from_shell=$(wine_run "$client" shell-tip "$shell_file" 2>&1 | tr '\n' '/')
expected='Banvero string File/File Size: 5 Bytes./Designed for "2x16 Library via RS-485"./'
if [[ "$from_shell" == "$expected" ]]; then pass "shell folder tip: $from_shell"; else fail "shell folder tip: '$from_shell'"; fi

echo "-- regsvr32 /u"
if wine_run regsvr32 /s /u "$dll_win" >/dev/null 2>&1; then pass "regsvr32 /u"; else fail "regsvr32 /u"; fi
for key in "$clsid_key" "HKCR\\$progid" "HKCR\\TypeLib\\$libid" "HKCR\\Interface\\$iid"; do
  if key_exists "$key"; then fail "$key is still there"; else pass "$key removed"; fi
done
if wine_run regsvr32 /s /u "$dll_win" >/dev/null 2>&1; then
  fail "unregistering twice should report E_FAIL"
else
  pass "unregistering twice reports a failure"
fi

wine_test_finish
