#pragma once
// The user's own words for one dictionary, kept as a UTF-8 list with one word
// a line in $XDG_CONFIG_HOME/banvero/words-<code>.txt (default ~/.config).
#include <set>
#include <string>

namespace banvero::spell {

class TPersonalWords {
 public:
  // Reads the list of that dictionary code; a missing or unreadable list is empty.
  explicit TPersonalWords(const std::string& dictionaryCode);

  const std::set<std::string>& Words() const { return words_; }
  const std::string& Path() const { return path_; }
  // Adds the word and rewrites the list at once; false when it cannot be written.
  bool Add(const std::string& word);

 private:
  std::string path_;
  std::set<std::string> words_;
};

// The folder of the user's word lists.
std::string PersonalWordsFolder();

}  // namespace banvero::spell
