#pragma once
// The interface language: language numbers, their catalogue codes, finding a
// catalogue below the program folder and the process-wide translation that
// the core's Tr() uses.
#include <string>
#include <string_view>

namespace banvero {

inline constexpr int kLanguageEnglish = 0;
inline constexpr int kLanguageRussian = 1;
inline constexpr int kLanguageGeorgian = 2;

// A stored language number brought into 0..2 (7 gives Georgian, -3 English).
int LimitLanguage(int language);
// Code used when the language is applied at start or chosen in the menu: "en", "ru_RU", "ka".
const char* CatalogueCode(int language);
// Code used by the language-changed notification: "en", "ru", "ka".
const char* ChangedCatalogueCode(int language);

// locale/<code>/LC_MESSAGES/default.mo below the program folder (which ends with '/').
std::string CataloguePath(const std::string& programFolder, std::string_view code);
// The catalogue file for the code, falling back to the folder of its first
// two letters; empty when there is none or the code is not a plain locale name.
std::string FindCatalogue(const std::string& programFolder, std::string_view code);

// Selects the catalogue of the code for every later translation and hooks it
// into Tr(). Without a usable catalogue every text stays English; the result
// says whether a catalogue was loaded.
bool UseLanguage(const std::string& programFolder, std::string_view code);
// The code last given to UseLanguage ("en" at start).
std::string CurrentLanguageCode();
// The translation of an English text in the selected language, or the text itself.
std::string TranslateText(std::string_view english);

// The language of the user's locale (LC_ALL, LC_MESSAGES, LANG) as a catalogue
// code such as "ru_RU"; "en" for the C locale or none.
std::string UserLocaleCode();

}  // namespace banvero
