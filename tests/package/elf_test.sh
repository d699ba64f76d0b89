#!/usr/bin/env bash
# elf_test.sh PROGRAM_DIR
# The ELF programs and plug-ins of the program folder as the loader sees them:
# their run paths name only $ORIGIN or absolute folders (an empty or relative
# entry is looked up from the current folder, where anyone may put a library).
set -uo pipefail
bin=$1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

is_elf() { [[ -f "$1" && "$(head -c 4 "$1" | od -An -c | tr -d ' ')" == '177ELF' ]]; }

# runpath_problem FILE: prints what is wrong with FILE's run paths, if anything.
runpath_problem() {
  local line paths entry
  while IFS= read -r line; do
    paths=${line#*\[}
    paths=${paths%\]*}
    # A trailing ':' would vanish in the split below; it is an empty entry too.
    [[ -z "$paths" || "$paths" == *: ]] && { echo "empty entry in [$paths]"; continue; }
    IFS=: read -ra entries <<< "$paths"
    for entry in "${entries[@]}"; do
      case "$entry" in
        '') echo "empty entry in [$paths]" ;;
        '$ORIGIN' | '$ORIGIN/'* | /*) ;;
        *) echo "relative entry '$entry' in [$paths]" ;;
      esac
    done
  done < <(readelf -d "$1" | grep -E '\((RUNPATH|RPATH)\)')
}

checked=0
for file in "$bin"/*; do
  is_elf "$file" || continue
  checked=$((checked + 1))
  problem=$(runpath_problem "$file")
  [[ -n "$problem" ]] && fail "${file#"$bin"/}: $problem"
done

for program in Banvero bv-flash banvero-cli banvero-board BV_Flash.so; do
  is_elf "$bin/$program" || fail "$program is missing from $bin"
done
echo "$checked ELF files checked"
[[ $failures -eq 0 ]]
