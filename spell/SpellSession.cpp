/*
 * Puts the words a dictionary does not know to the asker and sends accepted replacements to the
 * host. SpellTexts picks the commands that carry text; Run turns each stored text from code page
 * 866 into UTF-8, SplitWords gives its words as byte ranges, and a settled answer either moves
 * past the word or changes the text. A changed text goes through Fits, and what the host receives
 * is read back from the code page. The ignored words last as long as the session, so they hold for
 * later texts too.
 */
#include "SpellSession.h"

#include "PersonalWords.h"
#include "SpellDictionary.h"
#include "core/CodePage.h"
#include "core/CommandCatalogue.h"
#include "core/StrokeArray.h"

namespace banvero::spell {

namespace {

constexpr int kPictogramFont = 2;

// Decodes one UTF-8 character at `at`; returns its length (1 for a bad byte).
std::size_t NextCharacter(const std::string& text, std::size_t at, char32_t& c) {
  const auto b = static_cast<unsigned char>(text[at]);
  std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the text counts as a single byte, so the loop below cannot
  // read past the end.
  if (at + length > text.size()) length = 1;
  // The lead byte keeps 5, 4 or 3 bits for lengths 2, 3 and 4. For 0xD0 0x9F: 0xD0 & 0x1F is 0x10,
  // then 0x10 << 6 | 0x1F gives 0x41F, the Cyrillic П.
  c = length == 1 ? b : b & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) c = c << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return length;
}

bool IsLetter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
         (c >= 0x400 && c <= 0x4FF);
}

std::size_t CharacterCount(const std::string& utf8) {
  std::size_t count = 0;
  char32_t c = 0;
  for (std::size_t at = 0; at < utf8.size(); at += NextCharacter(utf8, at, c)) ++count;
  return count;
}

}  // namespace

// `end` moves only past letters, so a trailing apostrophe stays outside the word: "don't a ok"
// gives (0, 5) and (8, 2).
std::vector<std::pair<std::size_t, std::size_t>> SplitWords(const std::string& utf8) {
  std::vector<std::pair<std::size_t, std::size_t>> words;
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t c = 0;
    std::size_t length = NextCharacter(utf8, at, c);
    if (!IsLetter(c)) {
      at += length;
      continue;
    }
    const std::size_t start = at;
    std::size_t end = at + length;
    at = end;
    while (at < utf8.size()) {
      length = NextCharacter(utf8, at, c);
      if (IsLetter(c)) {
        at += length;
        end = at;
      } else if (c == '\'' && at + length < utf8.size()) {
        char32_t next = 0;
        NextCharacter(utf8, at + length, next);
        if (!IsLetter(next)) break;
        at += length;
      } else {
        break;
      }
    }
    // Counted in characters, because one Cyrillic letter already takes two bytes.
    if (CharacterCount(utf8.substr(start, end - start)) > 1) words.emplace_back(start, end - start);
  }
  return words;
}

std::vector<TSpellText> SpellTexts(const TStrokeArray& document) {
  std::vector<TSpellText> texts;
  const int symbols = document.SymbolsPerLine();
  for (int i = 0; i < document.Count(); ++i) {
    const int code = document.GetCode(i);
    const int length = ParamLength(code, symbols);
    // The running string counts whatever its parameter length.
    const bool carriesText = code == kRunningString || length == symbols;
    if (!carriesText || document.FontAt(i) == kPictogramFont) continue;
    texts.push_back({i, document.GetStoredText(i), length});
  }
  return texts;
}

TSpellSession::TSpellSession(TSpellDictionary& dictionary, TPersonalWords* personal, TReplaceText replace,
                             int language)
    : dictionary_(dictionary), personal_(personal), replace_(std::move(replace)), language_(language) {
  if (personal_ != nullptr)
    for (const std::string& word : personal_->Words()) dictionary_.Accept(word);
}

// The limit is in code page bytes, one per character. With a limit of 12, "HELLO" plus seven
// blanks changed to "HELLOS" is 13 long, loses one blank and fits.
bool TSpellSession::Fits(const std::string& utf8Text, int maxLength, std::string& fitted) const {
  fitted = Utf8ToIbm866(utf8Text);
  // Blanks at the end are what the board pads with anyway.
  while (static_cast<int>(fitted.size()) > maxLength && !fitted.empty() && fitted.back() == ' ') fitted.pop_back();
  return static_cast<int>(fitted.size()) <= maxLength;
}

TSpellResult TSpellSession::Run(std::vector<TSpellText> texts, TSpellAsker& asker) {
  TSpellResult result;
  const bool russian = language_ == 1;
  const bool georgian = language_ == 2;
  for (TSpellText& entry : texts) {
    std::string text = Ibm866ToUtf8(entry.text);
    std::size_t from = 0;
    bool again = true;
    while (again) {
      again = false;
      // A settled answer ends this walk, since a replacement shifts the offsets; the text is split
      // again and `from` skips the words already dealt with.
      for (const auto& [offset, length] : SplitWords(text)) {
        if (offset < from) continue;
        const std::string word = text.substr(offset, length);
        if (ignored_.count(word) != 0 || dictionary_.Knows(word)) continue;
        ++result.unknownWords;
        TSpellIssue issue{entry.command, text, offset, word, dictionary_.Suggest(word), entry.maxLength};
        std::string notice;
        for (;;) {
          const TSpellAnswer answer = asker.Ask(issue, notice);
          if (answer.action == TSpellAction::Stop) {
            result.stopped = true;
            return result;
          }
          if (answer.action == TSpellAction::Ignore) {
            from = offset + length;
            break;
          }
          if (answer.action == TSpellAction::IgnoreAll || answer.action == TSpellAction::AddToPersonal) {
            ignored_.insert(word);
            dictionary_.Accept(word);
            // If the list cannot be written, the word is still accepted for this session, but the
            // same issue is asked again with the notice.
            if (answer.action == TSpellAction::AddToPersonal && personal_ != nullptr && !personal_->Add(word)) {
              notice = russian    ? "Не удалось записать личный словарь."
                       : georgian ? "პირადი ლექსიკონის ჩაწერა ვერ მოხერხდა."
                                  : "The personal word list cannot be written.";
              continue;
            }
            from = offset + length;
            break;
          }
          // Replace: the new text must stay within the command's parameter length.
          const std::string changed = text.substr(0, offset) + answer.replacement + text.substr(offset + length);
          std::string fitted;
          if (answer.replacement.empty() || !Fits(changed, entry.maxLength, fitted)) {
            const std::string limit = std::to_string(entry.maxLength);
            notice = russian    ? "Замена не помещается в команду (не более " + limit + " символов)."
                     : georgian ? "ჩანაცვლება ბრძანებაში არ ეტევა (არაუმეტეს " + limit + " სიმბოლოსი)."
                                : "The replacement does not fit in the command (" + limit + " characters at most).";
            if (answer.replacement.empty())
              notice = russian ? "Введите замену." : georgian ? "შეიყვანეთ ჩანაცვლება." : "Type a replacement.";
            continue;
          }
          entry.text = fitted;
          // Read back so that the host and the next split see the text as the code page holds it.
          text = Ibm866ToUtf8(fitted);
          replace_(entry.command, text);
          ++result.replaced;
          // Moves past the new word, which is therefore not checked itself.
          from = offset + answer.replacement.size();
          break;
        }
        again = true;  // the words of the changed text are found anew
        break;
      }
    }
  }
  return result;
}

}  // namespace banvero::spell
