#!/usr/bin/env bash
# catalogue_test.sh SOURCE_DIR: every text the sources hand to the interface
# catalogue (scripts/extract-texts.sh) has a translation in each language,
# counting locale/<code>.po and every fragment locale/<topic>-<code>.po, and
# no text is translated differently in two of those files (the build keeps
# the first one, so the other would be lost without a word).
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

"$root/scripts/extract-texts.sh" "$work/banvero.pot"
# Each way of marking a text must reach the template, or a broken keyword
# list would pass for a complete catalogue.
for sample in 'Open Existing File' 'Select Font 0' 'Communication Error' 'Set English Language' 'Operation:' \
  'Visit Ostra-Veld web page' 'Simple RS232 support'; do
  if ! msggrep --msgid -F -e "$sample" "$work/banvero.pot" | grep -q '^msgid'; then
    echo "The extraction missed \"$sample\": check the keywords in scripts/extract-texts.sh."
    status=1
  fi
done

for code in ru ka; do
  sources=("$root/locale/$code.po")
  while IFS= read -r fragment; do sources+=("$fragment"); done \
    < <(find "$root/locale" -maxdepth 1 -name "*-$code.po" | LC_ALL=C sort)

  msgcat --use-first -o "$work/$code.po" "${sources[@]}"
  msgmerge --quiet --no-fuzzy-matching -o "$work/$code-filled.po" "$work/$code.po" "$work/banvero.pot"
  msgattrib --untranslated --no-obsolete -o "$work/$code-missing.po" "$work/$code-filled.po"
  # Every extracted entry carries its source locations; the header has none.
  if grep -q '^#:' "$work/$code-missing.po" 2>/dev/null; then
    echo "Texts without a translation in \"$code\" (add them to a fragment locale/<topic>-$code.po):"
    sed -n '/^#:/,$p' "$work/$code-missing.po"
    echo
    status=1
  fi

  # msgcat without --use-first keeps both translations of a text, marked with #-#-#-#-#.
  msgcat -o "$work/$code-all.po" "${sources[@]}"
  if msggrep --msgstr -F -e '#-#-#-#-#' -o "$work/$code-conflicts.po" "$work/$code-all.po" &&
     grep -q '^msgid' "$work/$code-conflicts.po" 2>/dev/null; then
    echo "Texts translated differently in two \"$code\" files (keep one translation):"
    # Without the header entry, which msgcat fills with every file's comments.
    sed '1,/^$/d' "$work/$code-conflicts.po" | sed '/^#, fuzzy/d'
    echo
    status=1
  fi
done

[ "$status" -eq 0 ] && echo "Every extracted text is translated in ru and ka, each once."
exit "$status"
