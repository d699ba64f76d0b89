#pragma once
// The checked entry of the speller-language menu.
#include <vector>

namespace banvero {

// Index of the entry whose tag (locale number) equals the stored "SpellLang",
// else the last entry; -1 for an empty list.
int CheckedSpellerEntry(const std::vector<int>& tags, int storedTag);

}  // namespace banvero
