#!/usr/bin/env bash
# elf_test.sh PROGRAM_DIR [without-fortify]
# The ELF programs and plug-ins of the program folder as the loader sees them:
# their run paths name only $ORIGIN or absolute folders (an empty or relative
# entry is looked up from the current folder, where anyone may put a library);
# and the hardening a Debian build gives (what hardening-check looks for):
# read-only relocations bound at start, the stack protector, and the checked
# variants of the C library's buffer functions wherever unchecked ones are used
# (not in the sanitizer and Debug builds, which leave _FORTIFY_SOURCE out:
# "without-fortify").
set -uo pipefail
bin=$1
check_fortify=1
[[ "${2:-}" == without-fortify ]] && check_fortify=0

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

# Functions _FORTIFY_SOURCE has checked variants of (hardening-check's list, in part).
fortifiable='memcpy|memmove|memset|strcpy|stpcpy|strncpy|strcat|strncat|sprintf|snprintf|vsprintf|vsnprintf|fprintf|printf|vfprintf|read|pread|fgets|realpath|getcwd|readlink|recv|recvfrom|wcscpy|mbstowcs|wcstombs|fread'

# hardening_problem FILE: prints what hardening FILE lacks, if anything.
hardening_problem() {
  local headers dynamic imports
  headers=$(readelf -lW "$1")
  dynamic=$(readelf -dW "$1")
  imports=$(readelf --dyn-syms -W "$1" | awk '$7 == "UND" {print $8}' | sed 's/@.*//')
  grep -q 'GNU_RELRO' <<< "$headers" || echo "no read-only relocations (-z relro)"
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<< "$dynamic" || echo "not bound at start (-z now)"
  grep -qx '__stack_chk_fail' <<< "$imports" || echo "no stack protector (__stack_chk_fail)"
  if ((check_fortify)) && grep -Eqx "($fortifiable)" <<< "$imports" && ! grep -Eqx "__($fortifiable)_chk" <<< "$imports"; then
    echo "unchecked buffer functions only (_FORTIFY_SOURCE)"
  fi
}

checked=0
for file in "$bin"/*; do
  is_elf "$file" || continue
  checked=$((checked + 1))
  problem=$(runpath_problem "$file")
  [[ -n "$problem" ]] && fail "${file#"$bin"/}: $problem"
  problem=$(hardening_problem "$file")
  [[ -n "$problem" ]] && fail "${file#"$bin"/}: $(tr '\n' ';' <<< "$problem")"
done

for program in Banvero bv-flash banvero-cli banvero-board BV_Flash.so; do
  is_elf "$bin/$program" || fail "$program is missing from $bin"
done
echo "$checked ELF files checked"
[[ $failures -eq 0 ]]
