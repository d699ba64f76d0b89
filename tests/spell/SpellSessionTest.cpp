// The word walk with the installed English and Russian dictionaries and a
// scripted asker in place of the dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

#include "about/SpellerLanguages.h"
#include "core/CodePage.h"
#include "core/StrokeArray.h"
#include "spell/PersonalWords.h"
#include "spell/SpellDictionary.h"
#include "spell/SpellSession.h"
#include "tests/support/TempDir.h"

namespace banvero::spell {
namespace {

// Tests the word walk of TSpellSession without plug-in or window. A test fills a stroke array and
// opens a Hunspell dictionary; Run then hands the texts to the session together with a
// ScriptedAsker, which returns prepared answers and keeps the questions. Replacements reach a
// callback that records them in replaced_ instead of writing them to the document. The last test
// calls the word splitter alone.
constexpr int kEnglishUS = 1033;
constexpr int kRussian = 1049;

class ScriptedAsker : public TSpellAsker {
 public:
  explicit ScriptedAsker(std::deque<TSpellAnswer> answers) : answers_(std::move(answers)) {}
  // The question is recorded before the queue is looked at, so one without a prepared answer still
  // shows up in `asked`. It is answered with Stop, which ends the walk instead of repeating it.
  TSpellAnswer Ask(const TSpellIssue& issue, const std::string& notice) override {
    asked.push_back(issue);
    notices.push_back(notice);
    if (answers_.empty()) return {TSpellAction::Stop, {}};
    TSpellAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  std::vector<TSpellIssue> asked;
  std::vector<std::string> notices;

 private:
  std::deque<TSpellAnswer> answers_;
};

struct Replacement {
  int command;
  std::string text;
  bool operator==(const Replacement&) const = default;
};

class SpellSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    document_.SetLibrary(0);  // 1x12
  }
  // The command is added empty and its text set afterwards at the last index, in Windows-1251. The
  // cast limits `code` to 0 to 255.
  void AddText(int code, const std::string& utf8) {
    document_.Add(static_cast<std::uint8_t>(code), "");
    document_.SetText(document_.Count() - 1, Utf8ToWin1251(utf8));
  }
  // The callback gets the command's index and its whole new text, not just the word. replaced_ is
  // not cleared here, so several runs in one test add up.
  TSpellResult Run(TSpellDictionary& dictionary, ScriptedAsker& asker, TPersonalWords* personal = nullptr) {
    TSpellSession session(dictionary, personal,
                          [this](int command, const std::string& text) { replaced_.push_back({command, text}); }, 0);
    return session.Run(SpellTexts(document_), asker);
  }

  test::TempDir config_;
  TStrokeArray document_;
  std::vector<Replacement> replaced_;
};

TEST_F(SpellSessionTest, OpensTheDictionaryOfTheLocaleOrTheLastOne) {
  EXPECT_EQ(TSpellDictionary::Open(kEnglishUS, kHunspellFolder)->Code(), "en_US");
  EXPECT_EQ(TSpellDictionary::Open(kRussian, kHunspellFolder)->Code(), "ru_RU");
  // The expected code is read from the language list, so the test holds whichever dictionaries are
  // installed.
  EXPECT_EQ(TSpellDictionary::Open(0, kHunspellFolder)->Code(), SpellerLanguages(1).back().code);
  // The fallback to another language does not help when the folder itself is absent: the result is
  // null.
  EXPECT_EQ(TSpellDictionary::Open(kEnglishUS, config_.File("none")), nullptr);
}

TEST_F(SpellSessionTest, EnglishMisspellingsAreReplacedIgnoredOrStop) {
  AddText(20, "GRAET SALE");
  AddText(9, "5");                           // a number, not checked
  AddText(255, "Opne evry day, evry week");  // running text
  auto dictionary = TSpellDictionary::Open(kEnglishUS, kHunspellFolder);
  ScriptedAsker asker({{TSpellAction::Replace, "GREAT"},
                       {TSpellAction::Replace, "Open"},
                       {TSpellAction::IgnoreAll, ""}});
  const TSpellResult result = Run(*dictionary, asker);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.replaced, 2);
  ASSERT_EQ(asker.asked.size(), 3u);  // the second "evry" is ignored with the first
  EXPECT_EQ(asker.asked[0].word, "GRAET");
  EXPECT_EQ(asker.asked[0].command, 0);
  EXPECT_NE(std::find(asker.asked[0].suggestions.begin(), asker.asked[0].suggestions.end(), "GREAT"),
            asker.asked[0].suggestions.end());
  EXPECT_EQ(asker.asked[2].word, "evry");
  // "Opne" and "Open" are both four letters long, so with the blank "evry" starts at 5 before and
  // after the replacement.
  EXPECT_EQ(asker.asked[2].offset, 5u);
  // Command 1 is the number and never appears; command 2 is reported once, with both "evry" left
  // as they were.
  EXPECT_EQ(replaced_, (std::vector<Replacement>{{0, "GREAT SALE"}, {2, "Open evry day, evry week"}}));
}

TEST_F(SpellSessionTest, RussianWordsGoThroughTheBoardCodePage) {
  AddText(20, "Малако 1 л");
  AddText(23, "Хлеб свежий");
  auto dictionary = TSpellDictionary::Open(kRussian, kHunspellFolder);
  ScriptedAsker asker({{TSpellAction::Replace, "Молоко"}});
  EXPECT_EQ(Run(*dictionary, asker).replaced, 1);
  // Only the misspelt word is asked about: the digit, the single letter and the second command
  // raise no question.
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].word, "Малако");
  EXPECT_EQ(replaced_, (std::vector<Replacement>{{0, "Молоко 1 л"}}));
}

TEST_F(SpellSessionTest, ReplacementsMustFitTheParameterLength) {
  AddText(20, "Spelng it   ");  // 12 symbols, the whole line of library 0
  auto dictionary = TSpellDictionary::Open(kEnglishUS, kHunspellFolder);
  ScriptedAsker asker({{TSpellAction::Replace, "Spellingmistake"},  // 5 too long
                       {TSpellAction::Replace, ""},
                       {TSpellAction::Replace, "Spelling"}});       // fits once two trailing blanks go
  EXPECT_EQ(Run(*dictionary, asker).replaced, 1);
  // One word, three questions: a refused answer brings the same word back with the reason as
  // notice, so notice 1 belongs to answer 0.
  ASSERT_EQ(asker.notices.size(), 3u);
  EXPECT_EQ(asker.notices[0], "");
  EXPECT_NE(asker.notices[1].find("12 characters at most"), std::string::npos);
  EXPECT_EQ(asker.notices[2], "Type a replacement.");
  ASSERT_EQ(replaced_.size(), 1u);
  EXPECT_EQ(replaced_[0].text, "Spelling it ");
}

TEST_F(SpellSessionTest, PictogramTextsAreSkippedAndStopEndsTheWalk) {
  document_.Add(3, "");          // Select Font 2
  AddText(20, "xqzt");           // pictogram codes, never checked
  document_.Add(1, "");          // back to font 0
  AddText(20, "wrongg onee");
  auto dictionary = TSpellDictionary::Open(kEnglishUS, kHunspellFolder);
  ScriptedAsker asker({{TSpellAction::Stop, ""}});
  const TSpellResult result = Run(*dictionary, asker);
  EXPECT_TRUE(result.stopped);
  // Had the pictogram text been checked, "xqzt" would come first; had the walk gone on after Stop,
  // "onee" would be second.
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].word, "wrongg");
  EXPECT_TRUE(replaced_.empty());
}

TEST_F(SpellSessionTest, PersonalWordsAreKeptForTheNextCheck) {
  AddText(255, "Banvero boards");
  {
    auto dictionary = TSpellDictionary::Open(kEnglishUS, kHunspellFolder);
    TPersonalWords personal(dictionary->Code());
    ScriptedAsker asker({{TSpellAction::AddToPersonal, ""}});
    Run(*dictionary, asker, &personal);
    ASSERT_EQ(asker.asked.size(), 1u);
    // Read while `personal` still exists, so the word has to be written when it is added, not when
    // the object goes.
    EXPECT_EQ(test::ReadBytes(config_.File("banvero/words-en_US.txt")), "Banvero\n");
  }
  auto dictionary = TSpellDictionary::Open(kEnglishUS, kHunspellFolder);
  // A new object, so it can know the word only from the file. With no answers scripted, any
  // question would be recorded and fail the test.
  TPersonalWords personal(dictionary->Code());
  ScriptedAsker asker({});
  Run(*dictionary, asker, &personal);
  EXPECT_TRUE(asker.asked.empty());
}

TEST(SpellWords, SplitsLettersWithInnerApostrophes) {
  const std::string text = "don't 20% A-bc Привет, x";
  std::vector<std::string> words;
  // Offsets and lengths count bytes, as substr needs: "Привет" is 12 bytes long. The hyphen splits
  // "A-bc", and the single letters "A" and "x" are left out.
  for (const auto& [offset, length] : SplitWords(text)) words.push_back(text.substr(offset, length));
  EXPECT_EQ(words, (std::vector<std::string>{"don't", "bc", "Привет"}));
}

}  // namespace
}  // namespace banvero::spell
