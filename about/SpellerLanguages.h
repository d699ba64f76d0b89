#pragma once
// The installed spell-checker languages: the Hunspell dictionaries of the
// system, each with its locale number (the tag the editor stores as
// "SpellLang" and hands to the spell-check plug-in).
#include <string>
#include <vector>

namespace banvero {

inline constexpr const char* kHunspellFolder = "/usr/share/hunspell";

enum TLanguageNameKind : int {
  kLanguageNameLocal = 0,    // in the interface language
  kLanguageNameEnglish = 1,
  kLanguageNameNative = 2,
  kLanguageNameAbbreviated = 3,
};

struct TSpellerLanguage {
  std::string name;
  int localeId = 0;
  std::string code;  // the dictionary's locale name, e.g. "ru_RU"
  bool operator==(const TSpellerLanguage&) const = default;
};

// One entry per dictionary (<code>.dic) in the folder whose locale is known,
// in the order of the codes; dictionaries of unknown locales are left out.
std::vector<TSpellerLanguage> SpellerLanguages(int nameKind, const std::string& folder = kHunspellFolder);

// The locale number of a locale name ("ru_RU" -> 1049, "ru" -> 1049); 0 when unknown.
int LocaleIdOf(const std::string& code);

}  // namespace banvero
