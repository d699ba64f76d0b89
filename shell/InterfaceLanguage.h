#pragma once
// The interface language: language numbers, their catalogue codes, finding a
// catalogue below the program folder and the process-wide translation that
// the core's Tr() uses.
#include <functional>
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

// Reads one environment variable: its value, or nullptr when it is not set.
using TEnvironmentLookup = std::function<const char*(const char* name)>;

// The interface language the environment asks for. LANGUAGE is a list
// ("ka:ru_RU:en") and its first entry naming a language we have wins, even
// under the C locale: the programs read their own catalogues and never ask
// the C library. Otherwise the first of LC_ALL, LC_MESSAGES and LANG that is
// set decides alone, as it does for the locale. "C", "POSIX", a language we
// have no catalogue for and a value that is no plain locale name give English.
int EnvironmentLanguage(const TEnvironmentLookup& lookup);
// The same over the process environment.
int UserEnvironmentLanguage();

// The catalogue code of the language the environment asks for ("ru_RU", "ka", "en").
std::string UserLocaleCode();

}  // namespace banvero
