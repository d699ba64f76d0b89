// The undo history on a real document: every kind of edit taken back and made
// again, compared as saved files; the unsaved mark against the saved state;
// typing gathered into one step; the limits of the history.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/CommandCatalogue.h"
#include "core/StrokeArray.h"
#include "editor/model/EditCommands.h"
#include "editor/model/EditHistory.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

using test::TempDir;

// Drives TEditHistory through a small document of four commands. Content changes reach the history
// by the document's OnChange callback, which calls Observe; Begin and End bracket several changes
// into one named step, and Undo and Redo write back into the same document. The parameterised test
// runs a table of edits through one undo and redo cycle, while the separate tests trace step
// counts and the unsaved mark by hand. Both rest on the fixture's starting state, which counts as
// saved until a test calls MarkSaved.
constexpr int kLibrary = 1;

// Binary mode keeps the bytes exactly as written. A file that cannot be opened reads as an empty
// string, so the result only means something after the save itself was checked.
std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Saves a copy of the document, so the document's own unsaved mark stays as it is.
std::string SavedBytes(const TStrokeArray& document, const TempDir& dir, const std::string& name) {
  TStrokeArray copy;
  copy.SetLibrary(document.Library());
  for (int i = 0; i < document.Count(); ++i) copy.Add(document.GetCode(i), document.GetStoredText(i));
  const std::string file = dir.File(name);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. A
  // failed save is reported and the function still returns whatever the file holds.
  EXPECT_EQ(copy.SaveToFile(0, file), kCodecOk);
  return ReadBytes(file);
}

// Loads into a fresh document, so nothing of the edited one can leak into the result. The library
// is set before loading, to the same one the file was saved under.
TEditHistory::TCommands Reloaded(const std::string& file) {
  TStrokeArray loaded;
  loaded.SetLibrary(kLibrary);
  EXPECT_EQ(loaded.LoadFromFile(0, file), kCodecOk);
  return TEditHistory::Snapshot(loaded);
}

// Order counts: two lists with the same commands in another order differ. The size check comes
// first because the loop indexes b by the length of a.
bool SameCommands(const TEditHistory::TCommands& a, const TEditHistory::TCommands& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].code != b[i].code || a[i].text != b[i].text) return false;
  }
  return true;
}

// A document wired to its history as the window wires them.
class EditHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_.SetLibrary(kLibrary);
    document_.Add(kRunningString, "ONE");
    document_.Add(kDelayCode, "5");
    document_.Add(kRunningString, "THREE");
    document_.Add(kRunningString, "FOUR");
    // The mark is cleared before Reset, so the history starts from an unmodified document. The
    // callback is wired last, which keeps these four Add calls from becoming steps; a test
    // therefore begins with a StepCount of 0.
    document_.ClearModified();
    history_.Reset(document_);
    document_.OnChange = [this](int kind) {
      // Other kinds of change, such as kChangeSaved, are not passed on. A test that saves has to
      // call MarkSaved itself.
      if (kind == kChangeContent) history_.Observe(document_);
    };
  }
  // Runs an edit as one named step, as the window's entries do.
  void Step(const char* name, const std::function<void()>& edit) {
    history_.Begin(name);
    edit();
    history_.End(document_);
  }

  TempDir dir_;
  TStrokeArray document_;
  TEditHistory history_;
};

// One row of the table. The edit must leave different saved bytes and amount to exactly one step,
// or the test fails before it reaches Undo.
struct StepCase {
  const char* label;
  const char* name;  // nullptr: the edit runs outside a bracket and is named from its shape
  std::function<void(TStrokeArray&, TEditCommands&, const TempDir&)> edit;
  const char* expectedName;
};

class EveryStep : public EditHistoryTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(EveryStep, UndoAndRedoRestoreTheSavedBytes) {
  const StepCase& c = GetParam();
  const std::string original = SavedBytes(document_, dir_, "original.$$$");
  TEditCommands clipboards;
  // Fills the command clipboard before the step begins, since the PasteCommand case needs
  // something to paste. Copying leaves the document alone and so adds no step.
  clipboards.CopyCurrentCommand(document_, 2);
  if (c.name != nullptr) {
    Step(c.name, [&] { c.edit(document_, clipboards, dir_); });
  } else {
    c.edit(document_, clipboards, dir_);
  }
  const std::string edited = SavedBytes(document_, dir_, "edited.$$$");
  // Stops here if nothing changed, because comparing the undone file with the original would then
  // pass without proving anything.
  ASSERT_NE(edited, original) << "the edit changed nothing";
  EXPECT_EQ(history_.StepCount(), 1u);
  EXPECT_EQ(history_.UndoName(), c.expectedName);
  // The Clear case leaves no commands, and there this check accepts an unset mark. After Redo the
  // mark is required in all cases.
  EXPECT_TRUE(document_.Modified() || document_.Count() == 0);

  ASSERT_TRUE(history_.Undo(document_));
  EXPECT_EQ(SavedBytes(document_, dir_, "undone.$$$"), original);
  // Equal bytes alone would also hold for two unreadable files. Loading both shows that they are
  // valid and hold the same commands.
  EXPECT_TRUE(SameCommands(Reloaded(dir_.File("undone.$$$")), Reloaded(dir_.File("original.$$$"))));
  EXPECT_FALSE(document_.Modified());
  EXPECT_FALSE(history_.CanUndo());
  EXPECT_EQ(history_.RedoName(), c.expectedName);

  ASSERT_TRUE(history_.Redo(document_));
  EXPECT_EQ(SavedBytes(document_, dir_, "redone.$$$"), edited);
  EXPECT_TRUE(document_.Modified());
  EXPECT_FALSE(history_.CanRedo());
}

// TEditCommands takes grid rows counted from 1, while the document's own methods take indices from
// 0: row 2 in NewCommandAtPosition is index 1 in SetText.
const StepCase kSteps[] = {
    // An empty text is not saved, so the new commands get one.
    {"Add", step::kAddCommand,
     [](TStrokeArray& d, TEditCommands&, const TempDir&) {
       TEditCommands::AddNewCommand(d);
       d.SetText(d.Count() - 1, "NEW");
     },
     step::kAddCommand},
    {"Insert", step::kInsertCommand,
     [](TStrokeArray& d, TEditCommands&, const TempDir&) {
       TEditCommands::NewCommandAtPosition(d, 2);
       d.SetText(1, "NEW");
     },
     step::kInsertCommand},
    {"Delete", step::kDeleteCommand,
     [](TStrokeArray& d, TEditCommands&, const TempDir&) { TEditCommands::DeleteCurrentCommand(d, 1, nullptr, false); },
     step::kDeleteCommand},
    {"MoveDown", nullptr, [](TStrokeArray& d, TEditCommands&, const TempDir&) { d.Move(0, 3); }, step::kMoveCommand},
    {"MoveUp", nullptr, [](TStrokeArray& d, TEditCommands&, const TempDir&) { d.Move(3, 1); }, step::kMoveCommand},
    {"Code", nullptr, [](TStrokeArray& d, TEditCommands&, const TempDir&) { d.SetCode(0, 1); }, step::kChangeCommand},
    {"Typing", nullptr,
     [](TStrokeArray& d, TEditCommands&, const TempDir&) {
       // Two changes without a bracket, yet one step is expected, because both alter the same
       // text.
       d.SetText(2, "THREEx");
       d.SetText(2, "THREExy");
     },
     step::kTyping},
    {"CutCommand", step::kCutCommand,
     [](TStrokeArray& d, TEditCommands& e, const TempDir&) { e.CutCurrentCommand(d, 4, nullptr, false); },
     step::kCutCommand},
    {"PasteCommand", step::kPasteCommand,
     [](TStrokeArray& d, TEditCommands& e, const TempDir&) { e.PasteCommand(d, 1); }, step::kPasteCommand},
    {"PasteText", step::kPasteText,
     [](TStrokeArray& d, TEditCommands& e, const TempDir&) {
       // Source and target rows hold different texts, ONE and THREE. Pasting a text onto itself
       // would change nothing and fail the test's check for a difference.
       e.CopyText(d, 1, nullptr);
       e.PasteText(d, 3, nullptr);
     },
     step::kPasteText},
    {"DeleteText", step::kDeleteText,
     [](TStrokeArray& d, TEditCommands&, const TempDir&) { TEditCommands::DeleteText(d, 4, nullptr); },
     step::kDeleteText},
    {"Clear", step::kRemoteClear, [](TStrokeArray& d, TEditCommands&, const TempDir&) { d.Clear(); },
     step::kRemoteClear},
    {"RemoteText", step::kRemoteText,
     [](TStrokeArray& d, TEditCommands&, const TempDir&) {
       d.Clear();
       d.Add(kRunningString, "SALE TODAY");
     },
     step::kRemoteText},
    {"Merge", step::kMergeFile,
     [](TStrokeArray& d, TEditCommands&, const TempDir& dir) {
       TStrokeArray other;
       other.SetLibrary(kLibrary);
       other.Add(kRunningString, "MERGED");
       other.Add(kDelayCode, "2");
       // A failing ASSERT leaves only this lambda, not the test. The bracket is still closed, and
       // the unchanged document is then caught by the comparison of saved bytes.
       ASSERT_EQ(other.SaveToFile(0, dir.File("other.$$$")), kCodecOk);
       ASSERT_EQ(d.MergeFile(0, dir.File("other.$$$")), kCodecOk);
     },
     step::kMergeFile},
    {"Symbol", step::kInsertSymbol,
     [](TStrokeArray& d, TEditCommands&, const TempDir&) { d.SetStoredText(0, std::string("O\x01NE")); },
     step::kInsertSymbol},
    {"Replacements", step::kSpellCheck,
     [](TStrokeArray& d, TEditCommands&, const TempDir&) {
       // Changes to two different texts would be two steps on their own; the bracket makes them
       // one.
       d.SetText(0, "WON");
       d.SetText(3, "FOR");
     },
     step::kSpellCheck},
};

// The label becomes part of the test's name, so gtest needs it to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryStep, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.label); });

TEST_F(EditHistoryTest, UnsavedMarkFollowsTheSavedState) {
  int savedEvents = 0;
  document_.OnChange = [this, &savedEvents](int kind) {
    if (kind == kChangeContent) history_.Observe(document_);
    if (kind == kChangeSaved) ++savedEvents;
  };
  document_.SetCode(1, 1);
  ASSERT_EQ(document_.SaveToFile(0, dir_.File("a.$$$")), kCodecOk);
  history_.MarkSaved(document_);
  // Saving may have raised the event already; from here only those caused by Undo and Redo count.
  savedEvents = 0;
  document_.Delete(0);
  EXPECT_TRUE(document_.Modified());

  ASSERT_TRUE(history_.Undo(document_));  // back to the saved file
  EXPECT_FALSE(document_.Modified());
  EXPECT_EQ(savedEvents, 1) << "whatever shows the mark is told the saved state came back";
  ASSERT_TRUE(history_.Undo(document_));  // before the save
  // The starting state was the saved one until MarkSaved moved the mark one step on, so returning
  // to it now counts as unsaved.
  EXPECT_TRUE(document_.Modified());
  ASSERT_TRUE(history_.Redo(document_));
  EXPECT_FALSE(document_.Modified());
  EXPECT_EQ(savedEvents, 2);
}

TEST_F(EditHistoryTest, ANewStepDropsRedoAndTheSavedStateBeyondIt) {
  document_.SetCode(1, 1);
  // Moves the saved state to the step just made without writing a file. The undo below then leaves
  // it reachable only by Redo, where the next edit discards it.
  history_.MarkSaved(document_);
  ASSERT_TRUE(history_.Undo(document_));
  document_.SetText(0, "OTHER");
  EXPECT_FALSE(history_.CanRedo());
  EXPECT_FALSE(history_.AtSavedState());
  ASSERT_TRUE(history_.Undo(document_));
  EXPECT_TRUE(document_.Modified()) << "the saved state is no longer in the history";
}

// The four texts up to ONCE form step 1. After Seal, "ONCE!" starts step 2 although it is the same
// text, and the change at index 2 is step 3. Two undos give ONCE, and the third jumps straight to
// ONE.
TEST_F(EditHistoryTest, TypingInOneTextIsOneStepUntilSealed) {
  for (const char* text : {"O", "ON", "ONC", "ONCE"}) document_.SetText(0, text);
  EXPECT_EQ(history_.StepCount(), 1u);
  history_.Seal();
  document_.SetText(0, "ONCE!");
  document_.SetText(2, "T");  // another text
  EXPECT_EQ(history_.StepCount(), 3u);
  ASSERT_TRUE(history_.Undo(document_));
  ASSERT_TRUE(history_.Undo(document_));
  EXPECT_EQ(document_.GetStoredText(0), "ONCE");
  ASSERT_TRUE(history_.Undo(document_));
  EXPECT_EQ(document_.GetStoredText(0), "ONE");
  EXPECT_FALSE(document_.Modified());
}

TEST_F(EditHistoryTest, TypingBackToTheStartLeavesNoStep) {
  document_.SetText(0, "ONEx");
  document_.SetText(0, "ONE");
  EXPECT_FALSE(history_.CanUndo());
}

// With no callback the history still holds the four starting commands. Undo has to notice that the
// document differs and take both edits back in a single call.
TEST_F(EditHistoryTest, AChangeTheHistoryWasNotToldOfIsTakenBackFirst) {
  document_.OnChange = nullptr;
  document_.SetText(1, "9");
  document_.Delete(0);
  ASSERT_TRUE(history_.Undo(document_));
  EXPECT_TRUE(SameCommands(TEditHistory::Snapshot(document_),
                           {{kRunningString, "ONE"}, {kDelayCode, "5"}, {kRunningString, "THREE"},
                            {kRunningString, "FOUR"}}));
}

TEST_F(EditHistoryTest, ALibraryChangeStartsTheHistoryOver) {
  document_.Delete(0);
  ASSERT_TRUE(history_.CanUndo());
  document_.SetLibrary(kLibrary + 1);
  // Reports a content change by hand, so Observe meets the new library whatever SetLibrary itself
  // reports.
  document_.OnChange(kChangeContent);
  EXPECT_FALSE(history_.CanUndo());
  EXPECT_FALSE(history_.Undo(document_));
  EXPECT_EQ(document_.Count(), 3);
}

// Three deletions take the count from 4 to 1, but only two steps are kept. Undo therefore goes to
// 2, then 3, and refuses to go further.
TEST_F(EditHistoryTest, OldestStepsGoBeyondTheCapacity) {
  TEditHistory small(2);
  small.Reset(document_);
  // Replaces the fixture's callback, so only the local history follows the document. It refers to
  // a local variable, so the document must not be edited after the test body ends.
  document_.OnChange = [&](int kind) {
    if (kind == kChangeContent) small.Observe(document_);
  };
  document_.Delete(3);
  document_.Delete(2);
  document_.Delete(1);
  EXPECT_EQ(small.StepCount(), 2u);
  ASSERT_TRUE(small.Undo(document_));
  ASSERT_TRUE(small.Undo(document_));
  EXPECT_FALSE(small.Undo(document_));
  EXPECT_EQ(document_.Count(), 3);
  EXPECT_TRUE(document_.Modified()) << "the saved state was forgotten with the oldest step";
}

TEST_F(EditHistoryTest, NestedBracketsMakeOneStepUnderTheOuterName) {
  history_.Begin(step::kRemoteText);
  history_.Begin(step::kRemoteClear);
  document_.Clear();
  history_.End(document_);
  // The inner End closes only its own bracket. No step exists until the outer End, so the cleared
  // state in between never becomes an undo stop.
  EXPECT_EQ(history_.StepCount(), 0u);
  document_.Add(kRunningString, "HELLO");
  history_.End(document_);
  EXPECT_EQ(history_.StepCount(), 1u);
  EXPECT_EQ(history_.UndoName(), step::kRemoteText);
  ASSERT_TRUE(history_.Undo(document_));
  ASSERT_EQ(document_.Count(), 4);
  EXPECT_EQ(document_.GetStoredText(3), "FOUR");
}

}  // namespace
}  // namespace banvero
