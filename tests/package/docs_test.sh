#!/usr/bin/env bash
# docs_test.sh SOURCE_DIR
# The man pages render without a warning, the AppStream metadata passes the
# strictest validation, and the bash completion completes what it should.
set -uo pipefail
source_dir=$1
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for page in "$source_dir"/man/*.1; do
  name=$(basename "$page")
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  text=$(groff -man -Tutf8 -P-bcou "$page" 2>/dev/null)
  if [[ -z "$warnings" && "$text" == *NAME* && "$text" == *SYNOPSIS* && "$text" == *"--version"* ]]; then
    pass "man page $name"
  else
    fail "man page $name: $warnings"
  fi
done

if appstreamcli validate --pedantic --no-net --explain "$source_dir/desktop/banvero.metainfo.xml"; then
  pass "appstreamcli validate --pedantic"
else
  fail "appstreamcli validate --pedantic"
fi

# Every translated text of the desktop integration is there in each interface language.
desktop="$source_dir/desktop"
for language in ru ka; do
  for key in GenericName Comment Keywords; do
    if grep -q "^$key\[$language\]=." "$desktop/banvero.desktop"; then
      pass "desktop entry $key[$language]"
    else
      fail "desktop entry has no $key[$language]"
    fi
  done
  for file in banvero.metainfo.xml:summary banvero-mime.xml:comment; do
    if [[ "$(xmllint --xpath "count(//*[local-name()='${file#*:}'][@xml:lang='$language'])" "$desktop/${file%%:*}")" == 1 ]]; then
      pass "${file%%:*} ${file#*:} in $language"
    else
      fail "${file%%:*} has no ${file#*:} in $language"
    fi
  done
done
if grep -q "English, Russian and Georgian" "$source_dir/manual/index.html"; then
  pass "manual names the three interface languages"
else
  fail "manual does not name English, Russian and Georgian"
fi

# Completion: COMP_WORDS as bash fills them for the line typed so far.
complete_line() {  # SCRIPT FUNCTION WORDS...
  local script=$1 function=$2
  shift 2
  bash -c '
    source "$1"; function=$2; shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    "$function"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$script" "$function" "$@"
}
expect_completion() {  # LABEL EXPECTED SCRIPT FUNCTION WORDS...
  local label=$1 expected=$2
  shift 2
  local got
  got=$(complete_line "$@")
  if [[ "$got" == "$expected" ]]; then pass "completion: $label"; else fail "completion: $label: got '$got'"; fi
}
cli="$source_dir/completion/banvero-cli"
board="$source_dir/completion/banvero-board"
expect_completion "commands" "dump " "$cli" _banvero_cli banvero-cli du
expect_completion "all commands" "--help --version dump encode flash fleet gc info libraries log ports preview program read settime " \
  "$cli" _banvero_cli banvero-cli ""
expect_completion "flash actions" "delete " "$cli" _banvero_cli banvero-cli flash de
expect_completion "fleet actions" "program " "$cli" _banvero_cli banvero-cli fleet pro
expect_completion "fleet scan options" "--retries --retry-wait " "$cli" _banvero_cli banvero-cli fleet scan --ret
expect_completion "fleet choice" "--board --boards " "$cli" _banvero_cli banvero-cli fleet settime --boa
expect_completion "fleet reconcile" "--repair " "$cli" _banvero_cli banvero-cli fleet reconcile --re
expect_completion "fleet history actions" "history " "$cli" _banvero_cli banvero-cli fleet hi
expect_completion "fleet rollback" "--dry-run " "$cli" _banvero_cli banvero-cli fleet rollback --dr
expect_completion "fleet override" "--until " "$cli" _banvero_cli banvero-cli fleet override --un
expect_completion "fleet expire" "--verify " "$cli" _banvero_cli banvero-cli fleet expire --ve
expect_completion "options of program" "--address --address2 " "$cli" _banvero_cli banvero-cli program x.\$\$\$ --addr
expect_completion "library numbers" "1 10 11 12 " "$cli" _banvero_cli banvero-cli dump x --library 1
expect_completion "port names" "COM1 " "$cli" _banvero_cli banvero-cli settime --port COM1
expect_completion "board options" "--pace --pause --program " "$board" _banvero_board banvero-board --p
expect_completion "board libraries" "0 " "$board" _banvero_board banvero-board --library 0

echo "$failures failure(s)"
[[ $failures -eq 0 ]]
