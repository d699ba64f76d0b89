/*
 * Picks the interface language and serves translations from one process-wide catalogue.
 * EnvironmentLanguage turns the environment into a language number and CatalogueCode turns that
 * into a folder code. UseLanguage finds and loads the catalogue for a code, publishes it under a
 * mutex and installs TranslateHook. Lookups then go through TranslateText, which holds the mutex
 * just long enough to copy the shared pointer. Until a catalogue has been loaded, texts come back
 * in English.
 */
#include "shell/InterfaceLanguage.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/Translation.h"
#include "shell/MoCatalogue.h"

namespace banvero {

namespace {

// The mutex guards both other fields. The catalogue is const and replaced whole, so a lookup under
// way can finish on the old one.
struct TLanguageState {
  std::mutex mutex;
  std::shared_ptr<const TMoCatalogue> catalogue;
  std::string code = "en";
};

TLanguageState& State() {
  // Built on the first call, so it doesn't depend on the order in which globals in other sources
  // are set up.
  static TLanguageState state;
  return state;
}

// The name becomes part of a path: refusing '/' and a leading dot keeps it a single folder name
// and rules out "..".
bool IsPlainLocaleName(std::string_view code) {
  if (code.empty() || code.size() > 64 || code.front() == '.') return false;
  for (char c : code) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '@' || c == '.';
    if (!plain) return false;
  }
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string TranslateHook(std::string_view english) { return TranslateText(english); }

// "ru_RU.UTF-8@euro" -> "ru_RU".
std::string_view WithoutCodesetAndModifier(std::string_view locale) {
  return locale.substr(0, locale.find_first_of(".@"));
}

constexpr int kNoLanguage = -1;

// The language number of one locale name, kNoLanguage when we have none for it.
int LanguageOfLocale(std::string_view locale) {
  // "ka_GE.UTF-8" is cut to "ka_GE", then to "ka", and gives Georgian; "C.UTF-8" is cut to "C" and
  // gives English. An empty name gives kNoLanguage.
  const std::string_view name = WithoutCodesetAndModifier(locale);
  if (name == "C" || name == "POSIX") return kLanguageEnglish;
  if (!IsPlainLocaleName(name)) return kNoLanguage;
  const std::string_view language = name.substr(0, name.find_first_of("_-"));
  if (language == "en") return kLanguageEnglish;
  if (language == "ru") return kLanguageRussian;
  if (language == "ka") return kLanguageGeorgian;
  return kNoLanguage;
}

// A value longer than any locale list is not looked at.
constexpr std::size_t kMaxEnvironmentValue = 1024;

// Unset, empty and overlong values all come back empty, so callers treat them alike. The view
// points into the lookup's own memory, which must stay unchanged while it is parsed.
std::string_view Value(const TEnvironmentLookup& lookup, const char* name) {
  const char* value = lookup(name);
  if (value == nullptr) return {};
  const std::string_view text(value);
  return text.size() > kMaxEnvironmentValue ? std::string_view() : text;
}

}  // namespace

int LimitLanguage(int language) {
  if (language < kLanguageEnglish) return kLanguageEnglish;
  if (language > kLanguageGeorgian) return kLanguageGeorgian;
  return language;
}

const char* CatalogueCode(int language) {
  if (language == kLanguageRussian) return "ru_RU";
  if (language == kLanguageGeorgian) return "ka";
  return "en";
}

// Differs from CatalogueCode for Russian only.
const char* ChangedCatalogueCode(int language) {
  if (language == kLanguageRussian) return "ru";
  if (language == kLanguageGeorgian) return "ka";
  return "en";
}

std::string CataloguePath(const std::string& programFolder, std::string_view code) {
  return programFolder + "locale/" + std::string(code) + "/LC_MESSAGES/default.mo";
}

std::string FindCatalogue(const std::string& programFolder, std::string_view code) {
  if (!IsPlainLocaleName(code)) return {};
  const std::string exact = CataloguePath(programFolder, code);
  if (IsRegularFile(exact)) return exact;
  // "ru_RU" tries locale/ru_RU and then locale/ru. A code of two letters or fewer has no shorter
  // folder to try.
  if (code.size() <= 2) return {};
  const std::string_view twoLetters = code.substr(0, 2);
  if (!IsPlainLocaleName(twoLetters)) return {};
  const std::string fallback = CataloguePath(programFolder, twoLetters);
  return IsRegularFile(fallback) ? fallback : std::string();
}

bool UseLanguage(const std::string& programFolder, std::string_view code) {
  // Finding and loading happen before the lock is taken, so other threads can go on translating
  // with the old catalogue meanwhile.
  std::shared_ptr<TMoCatalogue> catalogue;
  const std::string file = FindCatalogue(programFolder, code);
  if (!file.empty()) {
    catalogue = std::make_shared<TMoCatalogue>();
    if (!catalogue->LoadFile(file)) catalogue.reset();
  }
  {
    TLanguageState& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    // Stored even when null, as a switch to a language without a catalogue has to drop the
    // previous one. The code is stored as given, so CurrentLanguageCode tells what was asked for,
    // not whether it loaded.
    state.catalogue = catalogue;
    state.code = std::string(code);
  }
  SetTextTranslator(&TranslateHook);
  return catalogue != nullptr;
}

std::string CurrentLanguageCode() {
  TLanguageState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  return state.code;
}

std::string TranslateText(std::string_view english) {
  std::shared_ptr<const TMoCatalogue> catalogue;
  {
    TLanguageState& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    catalogue = state.catalogue;
  }
  // The local shared pointer keeps the catalogue alive until the found text has been copied, even
  // if UseLanguage swaps it meanwhile.
  const std::string* translation = catalogue ? catalogue->Find(english) : nullptr;
  return translation ? *translation : std::string(english);
}

int EnvironmentLanguage(const TEnvironmentLookup& lookup) {
  std::string_view list = Value(lookup, "LANGUAGE");
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const int language = LanguageOfLocale(list.substr(0, colon));
    if (language != kNoLanguage) return language;
    // Moves past the colon, or ends the loop after the last entry: "fr:ka" finds nothing for "fr",
    // goes on with "ka" and gives Georgian.
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string_view value = Value(lookup, name);
    if (value.empty()) continue;
    const int language = LanguageOfLocale(value);
    // No further variable is tried: LC_ALL=fr_FR with LANG=ru_RU gives English, not Russian.
    return language == kNoLanguage ? kLanguageEnglish : language;
  }
  return kLanguageEnglish;
}

int UserEnvironmentLanguage() {
  return EnvironmentLanguage([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

std::string UserLocaleCode() { return CatalogueCode(UserEnvironmentLanguage()); }

}  // namespace banvero
