// The Edit menu's command and text entries on a real document, with a small
// stand-in for the grid's in-place editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CommandCatalogue.h"
#include "core/StrokeArray.h"
#include "editor/model/EditCommands.h"

namespace banvero {
namespace {

// An in-place editor holding its text as bytes, as the grid's line edit shows them.
class TextEditor : public TTextEditorAccess {
 public:
  // Kept apart from visible, because a hidden editor still exists and still holds its old text and
  // selection, which the commands must ignore.
  bool exists = true;
  bool visible = true;
  std::string text;
  // Counted from 0 in bytes of text; a length of 0 means that nothing is selected.
  int selectionStart = 0;
  int selectionLength = 0;
  // Only counts the key presses passed on. The text stays as it is, so a test can tell this path
  // from a real deletion.
  int deletePresses = 0;

  bool Exists() const override { return exists; }
  bool Visible() const override { return visible; }
  bool HasSelection() const override { return selectionLength > 0; }
  int SelectionStart() const override { return selectionStart; }
  int SelectionLength() const override { return selectionLength; }
  // The start must lie within the text, as erase throws beyond its end; a length that is too great
  // is cut off there.
  void DeleteSelection() override {
    text.erase(static_cast<std::size_t>(selectionStart), static_cast<std::size_t>(selectionLength));
    selectionLength = 0;
  }
  void SelectAllAndDelete() override {
    text.clear();
    selectionLength = 0;
  }
  void PressDelete() override { ++deletePresses; }
  // Leaves the selection numbers alone, so a test sets them again with Select before its next
  // step.
  void SetText(const std::string& windowsText) override { text = windowsText; }
  void Select(int start, int length) {
    selectionStart = start;
    selectionLength = length;
  }
};

// Puts the whole program into one comparable list, so a check also notices changes in rows that
// should have been left alone.
std::vector<std::pair<int, std::string>> Commands(const TStrokeArray& document) {
  std::vector<std::pair<int, std::string>> commands;
  for (int i = 0; i < document.Count(); ++i) commands.emplace_back(document.GetCode(i), document.GetStoredText(i));
  return commands;
}

// The commands take grid rows, where row 0 is the header and row 1 the first command, while the
// document counts from 0. Row 3 is therefore index 2, the text "THREE".
class EditCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_.SetLibrary(1);
    document_.Add(kRunningString, "ONE");
    document_.Add(kDelayCode, "5");
    document_.Add(kRunningString, "THREE");
  }
  TStrokeArray document_;
  // Holds the two clipboards, one for a whole command and one for text. The operations that need
  // neither are static and are called on the class.
  TEditCommands edit_;
  TextEditor editor_;
};

// ---- whole commands ------------------------------------------------------------------

TEST_F(EditCommandsTest, AddAppendsAnEmptyRunningTextAndNewAtPositionInsertsInFront) {
  TEditCommands::AddNewCommand(document_);
  ASSERT_EQ(document_.Count(), 4);
  EXPECT_EQ(document_.GetCode(3), kRunningString);
  EXPECT_EQ(document_.GetStoredText(3), "");

  // Row 2 is index 1: the new empty text takes that place and the delay moves to index 2.
  EXPECT_TRUE(TEditCommands::NewCommandAtPosition(document_, 2));
  ASSERT_EQ(document_.Count(), 5);
  EXPECT_EQ(document_.GetStoredText(1), "");
  EXPECT_EQ(document_.GetCode(2), kDelayCode);
}

TEST_F(EditCommandsTest, NewCommandAtPositionNeedsACommandRow) {
  TStrokeArray empty;
  empty.SetLibrary(1);
  // Even row 1 is refused in an empty program, although ChangeCommand and PasteCommand both add a
  // command there.
  for (int row : {0, 1, 2}) EXPECT_FALSE(TEditCommands::NewCommandAtPosition(empty, row));
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_FALSE(TEditCommands::NewCommandAtPosition(document_, 4));
  EXPECT_EQ(document_.Count(), 3);
}

TEST_F(EditCommandsTest, ChangeCommandKeepsTheTextAndAChangeToANumberShowsWhatIsSent) {
  // The code changes first and the text is then checked against it, so a text that is no number
  // does not stay in a numeric cell.
  EXPECT_TRUE(TEditCommands::ChangeCommand(document_, 3, kDelayCode));
  // "THREE" is no delay count: the row shows the count that will be sent.
  EXPECT_EQ(document_.GetCode(2), kDelayCode);
  EXPECT_EQ(document_.GetStoredText(2), "1");
  // The other way round nothing needs replacing: "5" is a valid running text and is kept.
  EXPECT_TRUE(TEditCommands::ChangeCommand(document_, 2, kRunningString));
  EXPECT_EQ(Commands(document_), (std::vector<std::pair<int, std::string>>{
                                     {kRunningString, "ONE"}, {kRunningString, "5"}, {kDelayCode, "1"}}));
  // Rows without a command (the header, below the last) change nothing.
  for (int row : {0, 4, -1}) EXPECT_FALSE(TEditCommands::ChangeCommand(document_, row, kDelayCode)) << row;
  EXPECT_EQ(document_.Count(), 3);
}

TEST_F(EditCommandsTest, ChangeCommandOnTheEmptyRowOfAnEmptyProgramAddsIt) {
  TStrokeArray empty;
  empty.SetLibrary(1);
  EXPECT_FALSE(TEditCommands::ChangeCommand(empty, 2, kDelayCode));
  EXPECT_EQ(empty.Count(), 0);
  // The new command has no text of its own, so the delay gets the same "1" as an unusable text
  // would.
  ASSERT_TRUE(TEditCommands::ChangeCommand(empty, 1, kDelayCode));
  EXPECT_EQ(Commands(empty), (std::vector<std::pair<int, std::string>>{{kDelayCode, "1"}}));
  // Once it holds a command, row 2 is below the program, not an empty program's row.
  EXPECT_FALSE(TEditCommands::ChangeCommand(empty, 2, kRunningString));
  EXPECT_EQ(empty.Count(), 1);
}

TEST_F(EditCommandsTest, DeleteCommandGivesTheKeyToAVisibleEditorAndRespectsInsertSymbol) {
  // False means that no command was removed: the key press went to the visible editor, where it
  // deletes text.
  EXPECT_FALSE(TEditCommands::DeleteCurrentCommand(document_, 1, &editor_, false));
  EXPECT_EQ(editor_.deletePresses, 1);
  EXPECT_EQ(document_.Count(), 3);

  editor_.visible = false;
  // The last argument blocks the deletion by itself, even with the editor hidden and a command in
  // the row.
  EXPECT_FALSE(TEditCommands::DeleteCurrentCommand(document_, 1, &editor_, true));
  EXPECT_EQ(document_.Count(), 3);
  EXPECT_FALSE(TEditCommands::DeleteCurrentCommand(document_, 4, &editor_, false));
  // The one combination that deletes: hidden editor, flag off and a row that holds a command.
  EXPECT_TRUE(TEditCommands::DeleteCurrentCommand(document_, 2, &editor_, false));
  EXPECT_EQ(Commands(document_), (std::vector<std::pair<int, std::string>>{{kRunningString, "ONE"},
                                                                         {kRunningString, "THREE"}}));
}

TEST_F(EditCommandsTest, CopyNeedsACommandAndPasteOverwritesTheRow) {
  EXPECT_FALSE(edit_.CopyCurrentCommand(document_, 0));
  EXPECT_FALSE(edit_.CopyCurrentCommand(document_, 4));
  EXPECT_FALSE(edit_.CommandClipboard().has_value());
  // Row 1 is a good target, so this fails just because the refused copies left the clipboard
  // empty.
  EXPECT_FALSE(edit_.PasteCommand(document_, 1));

  ASSERT_TRUE(edit_.CopyCurrentCommand(document_, 2));
  // Code and text are both overwritten and the count stays at three; nothing is inserted.
  ASSERT_TRUE(edit_.PasteCommand(document_, 3));
  EXPECT_EQ(Commands(document_), (std::vector<std::pair<int, std::string>>{
                                     {kRunningString, "ONE"}, {kDelayCode, "5"}, {kDelayCode, "5"}}));
}

TEST_F(EditCommandsTest, PasteWithoutACommandRowAppends) {
  ASSERT_TRUE(edit_.CopyCurrentCommand(document_, 1));
  TStrokeArray empty;
  empty.SetLibrary(1);
  // The clipboard does not depend on the document it was filled from, so a command can be carried
  // into another one.
  ASSERT_TRUE(edit_.PasteCommand(empty, 1));
  EXPECT_EQ(Commands(empty), (std::vector<std::pair<int, std::string>>{{kRunningString, "ONE"}}));
}

TEST_F(EditCommandsTest, CommandClipboardKeepsBoardCodesThatHaveNoTypedCharacter) {
  // 0xDF and 0xB0 are board pictures without a Windows-1251 character: a
  // round trip through the typed text would change them.
  const std::string pictures = "\xDF\xB0\x80";
  document_.SetStoredText(0, pictures);
  ASSERT_TRUE(edit_.CopyCurrentCommand(document_, 1));
  ASSERT_TRUE(edit_.PasteCommand(document_, 3));
  EXPECT_EQ(document_.GetStoredText(2), pictures);
  // Row 9 lies far below the program. The command goes directly after the last one, at index 3,
  // and no gap is filled.
  ASSERT_TRUE(edit_.PasteCommand(document_, 9));
  EXPECT_EQ(document_.GetStoredText(3), pictures);
}

TEST_F(EditCommandsTest, CutCopiesThenDeletes) {
  // With a visible editor the deletion would become a key press in it and the command would stay.
  editor_.visible = false;
  ASSERT_TRUE(edit_.CutCurrentCommand(document_, 3, &editor_, false));
  EXPECT_EQ(document_.Count(), 2);
  ASSERT_TRUE(edit_.CommandClipboard().has_value());
  EXPECT_EQ(edit_.CommandClipboard()->text, "THREE");
}

// ---- texts ---------------------------------------------------------------------------------

TEST_F(EditCommandsTest, CopyTextTakesTheSelectedStoredCharacters) {
  // Stored in board codes: "ПРИВЕТ" in IBM 866.
  document_.SetStoredText(0, "\x8F\x90\x88\x82\x85\x92");
  // The editor shows the typed form while the document stores board codes. Both use one byte per
  // character here, so a selection in one fits the other.
  editor_.text = document_.GetText(0);
  editor_.Select(1, 3);  // characters 2 to 4
  edit_.CopyText(document_, 1, &editor_);
  // The selection is cut from the stored bytes, not from the editor's text, so no conversion can
  // alter the codes.
  EXPECT_EQ(edit_.TextClipboard(), "\x90\x88\x82");

  editor_.visible = false;  // a hidden editor's old selection does not count
  edit_.CopyText(document_, 1, &editor_);
  EXPECT_EQ(edit_.TextClipboard(), "\x8F\x90\x88\x82\x85\x92");
}

TEST_F(EditCommandsTest, DeleteTextRemovesTheSelectionOrTheWholeText) {
  editor_.text = "THREE";
  // Takes "HR" out of "THREE". The document must follow the editor, so both are checked.
  editor_.Select(1, 2);
  TEditCommands::DeleteText(document_, 3, &editor_);
  EXPECT_EQ(editor_.text, "TEE");
  EXPECT_EQ(document_.GetStoredText(2), "TEE");

  editor_.text = "TEE";
  // Without a selection the whole text goes, although the editor is visible.
  editor_.Select(0, 0);
  TEditCommands::DeleteText(document_, 3, &editor_);
  EXPECT_EQ(editor_.text, "");
  EXPECT_EQ(document_.GetStoredText(2), "");

  // A null editor is allowed and counts as no selection.
  TEditCommands::DeleteText(document_, 1, nullptr);
  EXPECT_EQ(document_.GetStoredText(0), "");
}

TEST_F(EditCommandsTest, CutTextMovesTheSelectionToTheClipboard) {
  editor_.text = "THREE";
  // From offset 2, three characters: "REE" goes to the clipboard and "TH" stays.
  editor_.Select(2, 3);
  edit_.CutText(document_, 3, &editor_);
  EXPECT_EQ(edit_.TextClipboard(), "REE");
  EXPECT_EQ(document_.GetStoredText(2), "TH");
}

TEST_F(EditCommandsTest, PasteTextReplacesTheSelectionOrTheWholeText) {
  edit_.CopyText(document_, 1, nullptr);  // "ONE"
  struct Case {
    const char* name;
    bool exists;
    bool visible;
    int start;
    int length;
    std::string stored;
    std::string editorText;
  };
  // A selection counts only in an editor that exists and is visible; otherwise the whole text is
  // replaced and the editor keeps "old". In the middle case "HRE" gives way to "ONE", so "T" +
  // "ONE" + "E" is left.
  const std::vector<Case> cases{
      {"never an editor", false, false, 0, 0, "ONE", "old"},
      {"hidden editor", true, false, 1, 2, "ONE", "old"},
      {"visible without selection", true, true, 0, 0, "ONE", "ONE"},
      {"selection in the middle", true, true, 1, 3, "TONEE", "TONEE"},
      {"selection at the end", true, true, 4, 1, "THREONE", "THREONE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same text, as the paste before it has changed the row.
    document_.SetStoredText(2, "THREE");
    editor_.exists = c.exists;
    editor_.visible = c.visible;
    editor_.text = c.exists && c.visible ? "THREE" : "old";
    editor_.Select(c.start, c.length);
    edit_.PasteText(document_, 3, &editor_);
    EXPECT_EQ(document_.GetStoredText(2), c.stored);
    EXPECT_EQ(editor_.text, c.editorText);
  }
}

TEST_F(EditCommandsTest, PastedTextKeepsItsBoardCodes) {
  document_.SetStoredText(0, "\xDF\xB0");
  edit_.CopyText(document_, 1, nullptr);
  editor_.text = "THREE";
  editor_.Select(0, 1);
  edit_.PasteText(document_, 3, &editor_);
  EXPECT_EQ(document_.GetStoredText(2), "\xDF\xB0HREE");
  // The document keeps the raw codes and the editor gets their typed form, so the two may differ
  // byte by byte.
  EXPECT_EQ(editor_.text, document_.GetText(2));
  // Nothing happens on a row without a command.
  edit_.PasteText(document_, 7, &editor_);
  EXPECT_EQ(document_.Count(), 3);
}

TEST_F(EditCommandsTest, PastedTextIsNoLongerThanTheCommandTakes) {
  TStrokeArray document;
  document.SetLibrary(0);  // 12 symbols per line
  document.Add(kRunningString, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  document.Add(20, "");  // Fly to screen from right: one line of 12
  document.Add(10, "");  // Clear screen: no text at all
  document.Add(kDelayCode, "");
  edit_.CopyText(document, 1, nullptr);
  edit_.PasteText(document, 2, nullptr);
  // The limit is that of the receiving command: 26 letters were copied and the first 12 are kept.
  EXPECT_EQ(document.GetStoredText(1), "ABCDEFGHIJKL");
  edit_.PasteText(document, 3, nullptr);
  // A command that takes no text stays empty, and the paste is no error.
  EXPECT_EQ(document.GetStoredText(2), "");
  edit_.PasteText(document, 4, nullptr);
  // The delay takes three characters, so the paste is cut to that length.
  EXPECT_EQ(document.GetStoredText(3), "ABC");
  // Into a selection, too.
  editor_.text = "ABCDEFGHIJKL";
  editor_.Select(11, 1);
  // The limit applies to the joined text: 11 letters kept plus 26 pasted make 37, cut to 12, so
  // just the "A" of the clipboard fits.
  edit_.PasteText(document, 2, &editor_);
  EXPECT_EQ(document.GetStoredText(1), "ABCDEFGHIJKA");
  EXPECT_EQ(editor_.text, "ABCDEFGHIJKA");
}

TEST(SelectionTextTest, SelectionsOutsideTheTextAreBounded) {
  EXPECT_EQ(SelectedPart("ABC", 5, 2), "");
  // A negative start moves to 0 but the length stays 2, so the result is "AB" and not "A".
  EXPECT_EQ(SelectedPart("ABC", -1, 2), "AB");
  EXPECT_EQ(SelectedPart("ABC", 1, 99), "BC");
  EXPECT_EQ(ReplaceSelection("ABC", 2, 99, "xy"), "ABxy");
  // A start beyond the end is drawn back to the end, so the new text is appended.
  EXPECT_EQ(ReplaceSelection("ABC", 9, 1, "xy"), "ABCxy");
  // A negative length counts as 0: nothing is removed and the text is inserted at offset 1.
  EXPECT_EQ(ReplaceSelection("ABC", 1, -4, "xy"), "AxyBC");
}

}  // namespace
}  // namespace banvero
