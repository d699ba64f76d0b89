/*
 * Checks the prediction of what a program becomes once stored: which commands are joined, left out
 * or altered, and where each original command ends up. The prediction is compared with
 * hand-written results and with a real encode and decode, or save and load, so it cannot drift
 * away from the codec. Further tests cover single characters: which ones the board's character set
 * replaces, how the font in effect changes that, and which part of a text an edit has inserted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/CommandCatalogue.h"
#include "core/DeviceLibrary.h"
#include "core/StoredForm.h"
#include "core/StrokeArray.h"
#include "support/TempDir.h"
#include "core/CodecTestSupport.h"

using namespace banvero;
using namespace banvero::test;

namespace {

constexpr int kLibrary = 0;
constexpr int kText = 13;  // a text as wide as the line
constexpr int kRun = kRunningString;
constexpr int kDelay = kDelayCode;
const TStoreChangeKind kJoined = TStoreChangeKind::Joined;
const TStoreChangeKind kLeftOut = TStoreChangeKind::LeftOut;
const TStoreChangeKind kAltered = TStoreChangeKind::Altered;

std::vector<TStrokeCommand> Program(const CmdList& list) {
  std::vector<TStrokeCommand> program;
  for (const Cmd& c : list) program.push_back({static_cast<std::uint8_t>(c.code), c.text});
  return program;
}

// The way back from Program, so that results compare with the plain code and text lists that
// Decode returns.
CmdList Listed(const std::vector<TStrokeCommand>& commands) {
  CmdList list;
  for (const TStrokeCommand& c : commands) list.push_back({c.code, c.text});
  return list;
}

// The text must not be longer than the line: the subtraction is unsigned and would wrap to a huge
// count.
std::string Padded(const std::string& text) {
  return text + std::string(static_cast<std::size_t>(LibraryGeometry(kLibrary).symbols) - text.size(), ' ');
}

struct StoreCase {
  const char* name;
  CmdList program;
  CmdList stored;
  // Each change gives its kind, the first and last program row it covers, and a command code,
  // which is 0 for an altered value.
  std::vector<TStoreChange> changes;
  // One entry for each program row: the stored row it went into. A row that was left out still
  // gets one, and with nothing stored that 0 points at no command.
  std::vector<int> storedIndex;
};

}  // namespace

TEST(StoredForm, NamesWhatTheFileDoesNotKeep) {
  // In the longest case the empty string in row 1 is dropped and points to stored row 1, the
  // string after it. Rows 2 and 3 join there as AB, and delays 2 and 3 add up to 5 in stored row
  // 2. An empty string between two others is reported twice: inside the joined range 0 to 2 and as
  // left out.
  const std::vector<StoreCase> cases = {
      {"adjacent running strings", {{kRun, "AB"}, {kRun, "CD"}}, {{kRun, "ABCD"}}, {{kJoined, 0, 1, kRun}}, {0, 0}},
      {"empty running string after text", {{kRun, "A"}, {kRun, ""}}, {{kRun, "A"}}, {{kLeftOut, 1, 1, kRun}}, {0, 0}},
      {"only an empty running string", {{kRun, ""}}, {}, {{kLeftOut, 0, 0, kRun}}, {0}},
      {"empty one between two",
       {{kRun, "A"}, {kRun, ""}, {kRun, "B"}},
       {{kRun, "AB"}},
       {{kJoined, 0, 2, kRun}, {kLeftOut, 1, 1, kRun}},
       {0, 0, 0}},
      {"a text, then strings and delays",
       {{kText, "X"}, {kRun, ""}, {kRun, "A"}, {kRun, "B"}, {kDelay, "2"}, {kDelay, "3"}},
       {{kText, Padded("X")}, {kRun, "AB"}, {kDelay, "5"}},
       {{kLeftOut, 1, 1, kRun}, {kJoined, 2, 3, kRun}, {kJoined, 4, 5, kDelay}},
       {0, 1, 1, 1, 2, 2}},
      {"a value beyond what a byte holds", {{47, "200"}, {kRun, "A"}}, {{47, "127"}, {kRun, "A"}}, {{kAltered, 0, 0, 0}}, {0, 1}},
  };
  for (const StoreCase& c : cases) {
    const TStoredForm form = ComputeStoredForm(Program(c.program), kLibrary, LibraryGeometry(kLibrary).symbols);
    EXPECT_EQ(Listed(form.commands), c.stored) << c.name;
    EXPECT_EQ(form.changes, c.changes) << c.name;
    EXPECT_EQ(form.storedIndex, c.storedIndex) << c.name;
    EXPECT_TRUE(form.differs) << c.name;
    // The stored form is what a file written from the program reads back as.
    EXPECT_EQ(Listed(form.commands), Decode(kLibrary, Encode(kLibrary, c.program))) << c.name;
  }
}

TEST(StoredForm, KeptProgramsAndFilledOutTextsAreNoChange) {
  // Two running strings are joined only when they are neighbours; here a delay and a text keep
  // them apart, so nothing changes.
  const CmdList kept = {{kRun, "A"}, {kDelay, "1"}, {kRun, "B"}, {kText, Padded("T")}, {kRun, "C"}};
  const TStoredForm same = ComputeStoredForm(Program(kept), kLibrary, LibraryGeometry(kLibrary).symbols);
  EXPECT_FALSE(same.differs);
  EXPECT_TRUE(same.changes.empty());
  EXPECT_EQ(Listed(same.commands), kept);

  // The width the board fills anyway shows after saving, but the program is the same.
  const TStoredForm filled = ComputeStoredForm(Program({{kText, "T"}}), kLibrary, LibraryGeometry(kLibrary).symbols);
  EXPECT_TRUE(filled.differs);
  // The two results answer different questions: differs is true as soon as any stored text is not
  // the same, while changes lists only what the user would lose or see merged.
  EXPECT_TRUE(filled.changes.empty());
  EXPECT_EQ(Listed(filled.commands), (CmdList{{kText, Padded("T")}}));

  // Without a library nothing is stored, so nothing is said.
  EXPECT_FALSE(ComputeStoredForm(Program({{kRun, "A"}, {kRun, "B"}}), -1, 8).differs);
}

TEST(StoredForm, DocumentFormMatchesTheSavedFile) {
  TempDir dir;
  TStrokeArray document;
  document.SetLibrary(kLibrary);
  document.Add(kRun, "ONE");
  document.Add(kRun, "TWO");
  document.Add(kRun, "");
  const TStoredForm form = StoredFormOf(document);
  ASSERT_EQ(document.SaveToFile(0, dir.File("p.$$$")), kCodecOk);
  TStrokeArray reread;
  reread.SetLibrary(kLibrary);
  ASSERT_EQ(reread.LoadFromFile(0, dir.File("p.$$$")), kCodecOk);
  // Checked before the loop because the rows of the file are used to index the predicted commands.
  ASSERT_EQ(static_cast<int>(form.commands.size()), reread.Count());
  for (int i = 0; i < reread.Count(); ++i) {
    EXPECT_EQ(form.commands[static_cast<std::size_t>(i)].code, reread.GetCode(i));
    EXPECT_EQ(form.commands[static_cast<std::size_t>(i)].text, reread.GetStoredText(i));
  }
  // The empty string comes last, so it is outside the joined range 0 to 1, unlike one that stands
  // between two strings.
  EXPECT_EQ(form.changes, (std::vector<TStoreChange>{{kJoined, 0, 1, kRun}, {kLeftOut, 2, 2, kRun}}));
}

TEST(StoredForm, NamesCharactersTheBoardLacks) {
  TStrokeArray document;
  document.SetLibrary(kLibrary);
  document.Add(kRun, "");
  const std::string typed = "A€Bგ—C…D";
  const std::vector<TCharacterChange> expected = {{"€", "?"}, {"გ", "?"}, {"—", "-"}, {"…", ":"}};
  EXPECT_EQ(CharactersNotKept(document, 0, typed), expected);
  // What the cell holds once typed is exactly what was named.
  document.SetText(0, Utf8ToWin1251(typed));
  EXPECT_EQ(Win1251ToUtf8(document.GetText(0)), "A?B?-C:D");

  struct CharCase {
    std::string typed;
    std::vector<TCharacterChange> expected;
  };
  // A character is named once however often it occurs, as three euro signs show, and as a whole
  // character, not by its bytes. A typed question mark is kept and therefore not listed.
  const std::vector<CharCase> cases = {
      {"Привет, ЁЁ ё №1 ?", {}},
      {"€€€", {{"€", "?"}}},
      {"«x»", {{"«", "<"}, {"»", ">"}}},
      {"😀", {{"😀", "?"}}},
      {"", {}},
  };
  for (const CharCase& c : cases) EXPECT_EQ(CharactersNotKept(document, 0, c.typed), c.expected) << c.typed;
}

TEST(StoredForm, UntranslatedFontKeepsTheWindowsCodePage) {
  // Under font 2 texts are stored untranslated: € has a byte there, გ has none.
  TStrokeArray document;
  document.SetLibrary(kLibrary);
  // Code 3 selects font 2 for the rows after it, which is what row 1 is tested under.
  document.Add(3, "");
  document.Add(kRun, "");
  ASSERT_EQ(document.FontAt(1), 2);
  EXPECT_EQ(CharactersNotKept(document, 1, "€გ"), (std::vector<TCharacterChange>{{"გ", "?"}}));
}

TEST(StoredForm, InsertedTextIsWhatAnEditPutIn) {
  struct InsertCase {
    std::string before;
    std::string after;
    std::string inserted;
  };
  // The common start and end are taken off and the middle is left. This must go by whole
  // characters: é and è share their first UTF-8 byte, so comparing bytes would return half a
  // character. A pure deletion gives an empty text.
  const std::vector<InsertCase> cases = {
      {"abc", "abXc", "X"},      {"", "A€B", "A€B"}, {"a€", "a€€", "€"},  {"aé", "aè", "è"},
      {"abc", "ac", ""},         {"abc", "abc", ""}, {"xyz", "x€—z", "€—"},
  };
  for (const InsertCase& c : cases) EXPECT_EQ(InsertedText(c.before, c.after), c.inserted) << c.before << " -> " << c.after;
}
