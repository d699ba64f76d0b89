#pragma once
// One installed Hunspell dictionary, chosen by the locale number the editor
// stores as the speller language. Words go in and out as UTF-8 whatever the
// dictionary's own encoding is.
#include <memory>
#include <string>
#include <vector>

class Hunspell;

namespace banvero::spell {

class TSpellDictionary {
 public:
  ~TSpellDictionary();
  TSpellDictionary(const TSpellDictionary&) = delete;
  TSpellDictionary& operator=(const TSpellDictionary&) = delete;

  // The dictionary of that locale number in the folder; when none has it, the
  // last installed one (as the editor's language menu checks the last entry).
  // nullptr when the folder holds no usable dictionary.
  static std::unique_ptr<TSpellDictionary> Open(int localeId, const std::string& folder);

  const std::string& Code() const { return code_; }
  bool Knows(const std::string& word) const;
  std::vector<std::string> Suggest(const std::string& word, std::size_t most = 10) const;
  // Accepts the word for the rest of the session.
  void Accept(const std::string& word);

 private:
  TSpellDictionary(std::unique_ptr<Hunspell> hunspell, std::string code);
  std::string ToDictionary(const std::string& utf8) const;
  std::string FromDictionary(const std::string& text) const;

  std::unique_ptr<Hunspell> hunspell_;
  std::string code_;
  std::string encoding_;
};

}  // namespace banvero::spell
