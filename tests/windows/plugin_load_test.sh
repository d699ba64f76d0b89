#!/usr/bin/env bash
# plugin_load_test.sh CHECKS_BUILD_FOLDER
#
# Plug-in loading on Windows under Wine, in a fresh headless prefix: the
# presence tests and launches of stand-in plug-in DLLs beside the program,
# refusal of relative paths, missing files and DLLs without their entries, the
# version check, a dependency found beside the plug-in but never in the working
# folder, the trust check against files and folders others may change, and the
# export reader. The prefix and its wine server are removed however it ends.
set -uo pipefail

checks=$1

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine_prefix.sh"
wine_test_setup plugins
wine_require "$checks"/{plugin-load-check.exe,fixture-flash-v1.dll,fixture-preview-v2.dll,fixture-bare-v2.dll} \
  "$checks"/{fixture-helper-user.dll,fixture-helper.dll}
# check LABEL ARGS...: runs the check program, shows its lines, counts a failure.
check() {
  local label=$1
  shift
  if wine_run "$program_dir/plugin-load-check.exe" "$@"; then pass "$label"; else fail "$label"; fi
}

wine_boot

# The program folder, with a blank in its name as under "Program Files".
program_dir="$scratch/Program Files/Banvero"
mkdir -p "$program_dir"
cp "$checks/plugin-load-check.exe" "$program_dir/"
cp "$checks/fixture-flash-v1.dll" "$program_dir/BV_Flash.dll"
cp "$checks/fixture-preview-v2.dll" "$program_dir/BV_Preview.dll"
cp "$checks/fixture-bare-v2.dll" "$program_dir/BV_Spell.dll"
echo "not a library" >"$program_dir/notes.dll"
cp "$checks/fixture-helper-user.dll" "$checks/fixture-helper.dll" "$program_dir/"

echo "-- presence tests and launches"
check "presence and launches" launch

echo "-- the DLLs a plug-in needs come from its own folder, not the working folder"
mkdir -p "$scratch/work" "$scratch/lonely"
cp "$checks/fixture-helper.dll" "$scratch/work/"
cp "$checks/fixture-helper-user.dll" "$scratch/lonely/"
(cd "$scratch/work" && check "beside its helper it loads" load "$(winpath "$program_dir/fixture-helper-user.dll")" loads)
(cd "$scratch/work" && check "with its helper only in the working folder it does not" \
  load "$(winpath "$scratch/lonely/fixture-helper-user.dll")" fails)

echo "-- trust check"
mkdir -p "$scratch/open-file" "$scratch/open-folder" "$scratch/folder.dll"
cp "$checks/fixture-flash-v1.dll" "$scratch/open-file/BV_Flash.dll"
chmod o+w "$scratch/open-file/BV_Flash.dll"
cp "$checks/fixture-flash-v1.dll" "$scratch/open-folder/BV_Flash.dll"
chmod o+w "$scratch/open-folder"
check "a file of the user's own" trust "$(winpath "$program_dir/BV_Flash.dll")" trusted
check "a file any user may change" trust "$(winpath "$scratch/open-file/BV_Flash.dll")" refused \
  "it may be changed by other users"
check "a file in a folder any user may change" trust "$(winpath "$scratch/open-folder/BV_Flash.dll")" refused \
  "its folder may be changed by other users"
check "a folder named like a DLL" trust "$(winpath "$scratch/folder.dll")" missing
check "no such file" trust "$(winpath "$program_dir/BV_Missing.dll")" missing
check "the refused file is not loaded" load "$(winpath "$scratch/open-file/BV_Flash.dll")" fails

echo "-- export reader"
head -c 1024 "$checks/fixture-flash-v1.dll" >"$scratch/truncated.dll"
check "a plug-in's entry" exports "$(winpath "$program_dir/BV_Flash.dll")" StartFlash exported
check "an entry it lacks" exports "$(winpath "$program_dir/BV_Flash.dll")" StartSpell missing
check "a truncated DLL" exports "$(winpath "$scratch/truncated.dll")" StartFlash missing
check "a text file" exports "$(winpath "$program_dir/notes.dll")" StartFlash missing
check "a program, not a DLL" exports "$(winpath "$program_dir/plugin-load-check.exe")" wmain missing

wine_test_finish
