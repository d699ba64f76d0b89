/*
 * Lists the spell-checker languages found in a dictionary folder and maps locale names to locale
 * numbers. File names are turned into codes, sorted and freed of duplicates in a set, then looked
 * up in a fixed table that supplies the number and the name in the wanted form. A code without a
 * table row is dropped from the list and gives 0 as a number.
 */
#include "about/SpellerLanguages.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

#include "core/Translation.h"

namespace banvero {

namespace {

struct TLocaleRow {
  const char* code;
  int localeId;
  const char* displayName;  // English, the key of the translation
  const char* englishName;
  const char* nativeName;
  const char* abbreviation;
};

// The order matters: a language-only code takes the first row that fits, so "de" gives 3079, "en"
// 3081 and "pt" 1046. The array size must equal the number of rows, since a row left empty would
// have a null code that FindLocale compares. N_ only marks the names; NameOf translates them.
constexpr std::array<TLocaleRow, 24> kLocales{{
    {"be_BY", 1059, N_("Belarusian (Belarus)"), "Belarusian", "беларуская", "BEL"},
    {"bg_BG", 1026, N_("Bulgarian (Bulgaria)"), "Bulgarian", "български", "BGR"},
    {"cs_CZ", 1029, N_("Czech (Czech Republic)"), "Czech", "čeština", "CSY"},
    {"da_DK", 1030, N_("Danish (Denmark)"), "Danish", "dansk", "DAN"},
    {"de_AT", 3079, N_("German (Austria)"), "German", "Deutsch", "DEA"},
    {"de_CH", 2055, N_("German (Switzerland)"), "German", "Deutsch", "DES"},
    {"de_DE", 1031, N_("German (Germany)"), "German", "Deutsch", "DEU"},
    {"en_AU", 3081, N_("English (Australia)"), "English", "English", "ENA"},
    {"en_CA", 4105, N_("English (Canada)"), "English", "English", "ENC"},
    {"en_GB", 2057, N_("English (United Kingdom)"), "English", "English", "ENG"},
    {"en_US", 1033, N_("English (United States)"), "English", "English", "ENU"},
    {"es_ES", 3082, N_("Spanish (Spain)"), "Spanish", "español", "ESN"},
    {"fr_FR", 1036, N_("French (France)"), "French", "français", "FRA"},
    {"it_IT", 1040, N_("Italian (Italy)"), "Italian", "italiano", "ITA"},
    {"ka_GE", 1079, N_("Georgian (Georgia)"), "Georgian", "ქართული", "KAT"},
    {"kk_KZ", 1087, N_("Kazakh (Kazakhstan)"), "Kazakh", "қазақ тілі", "KKZ"},
    {"lt_LT", 1063, N_("Lithuanian (Lithuania)"), "Lithuanian", "lietuvių", "LTH"},
    {"lv_LV", 1062, N_("Latvian (Latvia)"), "Latvian", "latviešu", "LVI"},
    {"nl_NL", 1043, N_("Dutch (Netherlands)"), "Dutch", "Nederlands", "NLD"},
    {"pl_PL", 1045, N_("Polish (Poland)"), "Polish", "polski", "PLK"},
    {"pt_BR", 1046, N_("Portuguese (Brazil)"), "Portuguese", "português", "PTB"},
    {"pt_PT", 2070, N_("Portuguese (Portugal)"), "Portuguese", "português", "PTG"},
    {"ru_RU", 1049, N_("Russian (Russia)"), "Russian", "русский", "RUS"},
    {"uk_UA", 1058, N_("Ukrainian (Ukraine)"), "Ukrainian", "українська", "UKR"},
}};

const TLocaleRow* FindLocale(const std::string& code) {
  for (const TLocaleRow& row : kLocales) {
    if (code == row.code) return &row;
  }
  // A language-only name ("ru") takes the first country of that language.
  if (code.size() == 2) {
    for (const TLocaleRow& row : kLocales) {
      if (code == std::string_view(row.code).substr(0, 2)) return &row;
    }
  }
  return nullptr;
}

std::string NameOf(const TLocaleRow& row, int nameKind) {
  switch (nameKind) {
    case kLanguageNameEnglish: return row.englishName;
    case kLanguageNameNative: return row.nativeName;
    case kLanguageNameAbbreviated: return row.abbreviation;
    // An unknown kind is treated like the local name.
    default: return Tr(row.displayName);
  }
}

// "ru_RU" from "ru_RU.dic"; hyphenation and other files are no dictionaries.
std::string DictionaryCode(const std::filesystem::path& file) {
  // An empty result means "not a dictionary". The test is case-sensitive, and "de-DE.dic" becomes
  // "de_DE" to match the table.
  if (file.extension() != ".dic") return {};
  std::string stem = file.stem().string();
  std::replace(stem.begin(), stem.end(), '-', '_');
  return stem;
}

}  // namespace

// Expects the underscore form: "ru-RU" is not converted here and gives 0.
int LocaleIdOf(const std::string& code) {
  const TLocaleRow* row = FindLocale(code);
  return row != nullptr ? row->localeId : 0;
}

std::vector<TSpellerLanguage> SpellerLanguages(int nameKind, const std::string& folder) {
  std::set<std::string> codes;
  std::error_code error;
  // With the error code, a folder that cannot be opened yields no entries and so an empty list
  // instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string code = DictionaryCode(entry.path());
    if (!code.empty()) codes.insert(code);
  }
  std::vector<TSpellerLanguage> languages;
  std::set<int> seen;
  for (const std::string& code : codes) {
    const TLocaleRow* row = FindLocale(code);
    // Two codes can lead to one locale: "de" and "de_AT" both give 3079. The set sorts "de" first,
    // so that entry stays, with its own code, and the second is skipped.
    if (row == nullptr || !seen.insert(row->localeId).second) continue;
    languages.push_back({NameOf(*row, nameKind), row->localeId, code});
  }
  return languages;
}

}  // namespace banvero
