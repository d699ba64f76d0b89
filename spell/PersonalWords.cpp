/*
 * Reads the word list into a sorted set once, in the constructor, and writes the whole set back on
 * each Add that passes the checks. The set is changed before the file, so a word whose write
 * failed is still known to this object.
 */
#include "PersonalWords.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/FileIO.h"
#include "shell/UserFolders.h"

namespace banvero::spell {

namespace {

constexpr std::size_t kMaxListBytes = 4u * 1024u * 1024u;
// Counted in UTF-8 bytes, so a word of two-byte Cyrillic letters may have up to 128 of them.
constexpr std::size_t kMaxWordBytes = 256;

}  // namespace

std::string PersonalWordsFolder() {
  std::string folder = ConfigFolder();
  if (!folder.empty()) folder.pop_back();  // callers add "/<name>"
  return folder;
}

TPersonalWords::TPersonalWords(const std::string& dictionaryCode)
    : path_(PersonalWordsFolder().empty() ? std::string() : PersonalWordsFolder() + "/words-" + dictionaryCode + ".txt") {
  std::vector<std::uint8_t> bytes;
  if (ReadWholeFile(path_, kMaxListBytes, bytes) != TReadResult::Ok) return;
  std::string word;
  for (std::uint8_t b : bytes) {
    // Either character ends a word, so CR LF gives the word and then an empty one, which is
    // dropped.
    if (b == '\n' || b == '\r') {
      if (!word.empty() && word.size() <= kMaxWordBytes) words_.insert(word);
      word.clear();
    } else {
      word += static_cast<char>(b);
    }
  }
  // The last line may lack a line break.
  if (!word.empty() && word.size() <= kMaxWordBytes) words_.insert(word);
}

bool TPersonalWords::Add(const std::string& word) {
  if (word.empty() || word.size() > kMaxWordBytes || word.find('\n') != std::string::npos) return false;
  words_.insert(word);
  if (path_.empty()) return false;  // no home folder to keep the list in
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
  std::string text;
  for (const std::string& w : words_) text += w + "\n";
  return WriteFileAtomically(path_, text.data(), text.size());
}

}  // namespace banvero::spell
