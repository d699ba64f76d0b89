/*
 * Finds a dictionary's pair of files, loads them into Hunspell and converts words on the way in
 * and out. Open is the only way to get an object, so each one holds a loaded Hunspell. The
 * encoding is read from it once at construction, and the lookups, suggestions and additions rely
 * on it through ToDictionary and FromDictionary.
 */
#include "SpellDictionary.h"

#include <hunspell/hunspell.hxx>
#include <iconv.h>

#include <cerrno>
#include <filesystem>

#include "about/SpellerLanguages.h"

namespace banvero::spell {

namespace {

// An empty name counts as UTF-8, so words then pass unconverted.
bool IsUtf8(const std::string& encoding) { return encoding == "UTF-8" || encoding == "utf-8" || encoding.empty(); }

// Converts between encodings; characters the target lacks are left out.
std::string Convert(const std::string& text, const std::string& from, const std::string& to) {
  // With this suffix iconv first tries a similar character before it reports one as not
  // convertible.
  iconv_t converter = iconv_open((to + "//TRANSLIT").c_str(), from.c_str());
  // An unknown encoding name leaves the text as it was.
  if (converter == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* target = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(converter, &in, &inLeft, &target, &outLeft) == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) break;
      // Skips one byte, not one character: a two-byte letter that fails takes two rounds, as its
      // second byte is invalid alone and fails too.
      ++in;  // skip what cannot be converted
      --inLeft;
    }
  }
  iconv_close(converter);
  // Cuts the unused tail: 4 bytes of input get a buffer of 32, and if 2 are written, outLeft is 30
  // and 2 remain.
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

// The encoding is asked of the member, as the parameter has been moved from by then; hunspell_
// must therefore stay declared before encoding_.
TSpellDictionary::TSpellDictionary(std::unique_ptr<Hunspell> hunspell, std::string code)
    : hunspell_(std::move(hunspell)), code_(std::move(code)), encoding_(hunspell_->get_dict_encoding()) {}

// Defined here because the header only declares Hunspell, and unique_ptr needs the full type to
// delete it.
TSpellDictionary::~TSpellDictionary() = default;

std::unique_ptr<TSpellDictionary> TSpellDictionary::Open(int localeId, const std::string& folder) {
  const std::vector<TSpellerLanguage> languages = SpellerLanguages(kLanguageNameEnglish, folder);
  if (languages.empty()) return nullptr;
  // The last entry stands unless the loop finds the locale; if several entries share it, the last
  // of them wins.
  const TSpellerLanguage* chosen = &languages.back();
  for (const TSpellerLanguage& language : languages)
    if (language.localeId == localeId) chosen = &language;
  // The file names keep the installed spelling (ru_RU or ru-RU).
  for (const std::string& stem : {chosen->code, std::string(chosen->code).replace(2, 1, "-")}) {
    const std::filesystem::path aff = std::filesystem::path(folder) / (stem + ".aff");
    const std::filesystem::path dic = std::filesystem::path(folder) / (stem + ".dic");
    if (std::filesystem::is_regular_file(aff) && std::filesystem::is_regular_file(dic)) {
      auto hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
      // The constructor is private, which rules out make_unique.
      return std::unique_ptr<TSpellDictionary>(new TSpellDictionary(std::move(hunspell), chosen->code));
    }
  }
  return nullptr;
}

std::string TSpellDictionary::ToDictionary(const std::string& utf8) const {
  return IsUtf8(encoding_) ? utf8 : Convert(utf8, "UTF-8", encoding_);
}

std::string TSpellDictionary::FromDictionary(const std::string& text) const {
  return IsUtf8(encoding_) ? text : Convert(text, encoding_, "UTF-8");
}

bool TSpellDictionary::Knows(const std::string& word) const { return hunspell_->spell(ToDictionary(word)); }

std::vector<std::string> TSpellDictionary::Suggest(const std::string& word, std::size_t most) const {
  std::vector<std::string> suggestions;
  // Hunspell's order is kept, so the cut at most drops the later suggestions.
  for (const std::string& suggestion : hunspell_->suggest(ToDictionary(word))) {
    if (suggestions.size() >= most) break;
    suggestions.push_back(FromDictionary(suggestion));
  }
  return suggestions;
}

// Changes only the loaded dictionary in memory, not its files.
void TSpellDictionary::Accept(const std::string& word) { hunspell_->add(ToDictionary(word)); }

}  // namespace banvero::spell
