#pragma once
// Walks the user through the unknown words of a document's texts: each word
// the dictionary does not know is put to the asker (the dialog, or a script in
// tests), and replacements go back through the host's text-replace callback.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace banvero {
class TStrokeArray;
}

namespace banvero::spell {

class TSpellDictionary;
class TPersonalWords;

// A command whose text is checked: stored bytes in the board's code page.
struct TSpellText {
  int command = 0;     // index in the document
  std::string text;
  int maxLength = 0;   // parameter length of the command
};

// The texts worth checking: text and running-text commands, not those under
// font 2 (pictograms by raw code).
std::vector<TSpellText> SpellTexts(const TStrokeArray& document);

struct TSpellIssue {
  int command = 0;
  std::string text;        // the command's text in UTF-8
  std::size_t offset = 0;  // of the word in `text`, in bytes
  std::string word;        // UTF-8
  std::vector<std::string> suggestions;
  int maxLength = 0;
};

enum class TSpellAction { Replace, Ignore, IgnoreAll, AddToPersonal, Stop };

struct TSpellAnswer {
  TSpellAction action = TSpellAction::Stop;
  std::string replacement;  // UTF-8, for Replace
};

class TSpellAsker {
 public:
  virtual ~TSpellAsker() = default;
  // `notice` explains why the previous answer was not taken (empty otherwise).
  virtual TSpellAnswer Ask(const TSpellIssue& issue, const std::string& notice) = 0;
};

// Text-replace callback of the host: command number and the new text in UTF-8.
using TReplaceText = std::function<void(int command, const std::string& utf8)>;

struct TSpellResult {
  int unknownWords = 0;
  int replaced = 0;
  bool stopped = false;
};

class TSpellSession {
 public:
  TSpellSession(TSpellDictionary& dictionary, TPersonalWords* personal, TReplaceText replace, int language);

  TSpellResult Run(std::vector<TSpellText> texts, TSpellAsker& asker);

 private:
  // The text with the word replaced, in the board's code page, if it fits.
  bool Fits(const std::string& utf8Text, int maxLength, std::string& fitted) const;

  TSpellDictionary& dictionary_;
  TPersonalWords* personal_;
  TReplaceText replace_;
  int language_;
  std::set<std::string> ignored_;
};

// The words of a UTF-8 text: runs of letters (Latin and Cyrillic) with inner
// apostrophes, as (offset, length) in bytes; single letters are left out.
std::vector<std::pair<std::size_t, std::size_t>> SplitWords(const std::string& utf8);

}  // namespace banvero::spell
