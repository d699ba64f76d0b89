#include "shell/InterfaceLanguage.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/Translation.h"
#include "shell/MoCatalogue.h"

namespace banvero {

namespace {

struct TLanguageState {
  std::mutex mutex;
  std::shared_ptr<const TMoCatalogue> catalogue;
  std::string code = "en";
};

TLanguageState& State() {
  static TLanguageState state;
  return state;
}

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
  if (code.size() <= 2) return {};
  const std::string_view twoLetters = code.substr(0, 2);
  if (!IsPlainLocaleName(twoLetters)) return {};
  const std::string fallback = CataloguePath(programFolder, twoLetters);
  return IsRegularFile(fallback) ? fallback : std::string();
}

bool UseLanguage(const std::string& programFolder, std::string_view code) {
  std::shared_ptr<TMoCatalogue> catalogue;
  const std::string file = FindCatalogue(programFolder, code);
  if (!file.empty()) {
    catalogue = std::make_shared<TMoCatalogue>();
    if (!catalogue->LoadFile(file)) catalogue.reset();
  }
  {
    TLanguageState& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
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
  const std::string* translation = catalogue ? catalogue->Find(english) : nullptr;
  return translation ? *translation : std::string(english);
}

std::string UserLocaleCode() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view code = WithoutCodesetAndModifier(value);
    if (code.empty() || code == "C" || code == "POSIX" || !IsPlainLocaleName(code)) return "en";
    return std::string(code);
  }
  return "en";
}

}  // namespace banvero
