// Undo and Redo in the window, and the board view under the grids, on Qt's
// offscreen platform: the keys, the entry texts, the unsaved mark against
// the saved file, remote replacements as steps; lit dots for a text, the
// board following the chosen command and pausing.
#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <iterator>

#include "WindowFixture.h"
#include "core/CommandCatalogue.h"
#include "core/DeviceLibrary.h"
#include "editor/BoardLeds.h"
#include "editor/BoardPanel.h"
#include "editor/model/GridRules.h"
#include "editor/sStatusBar.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// Edits a small saved program in the real window, steps back and forth through its history, and
// watches the board view play it. StartWithFile gives most tests the same three commands and keeps
// the saved bytes, and CurrentBytes writes the present document in the same format, so an undo can
// be judged byte for byte. Grid rows count from 1 and document commands from 0, so row 3 is
// command 2. Board frames advance on a timer, so what depends on them is polled while events run.
// BoardViewTest reuses the fixture of the history tests.
std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A saved program of three commands, opened in a started window.
class HistoryWindowTest : public WindowTest {
 protected:
  // Saves the program and opens it again, so a test begins with an empty history and no unsaved
  // mark, although three commands were just added. The bytes are read before any test edits the
  // document.
  TMainForm& StartWithFile() {
    TMainForm& form = Start();
    TStrokeArray& document = form.Document(0);
    document.Add(kRunningString, "HELLO WORLD");
    document.Add(kDelayCode, "3");
    document.Add(kRunningString, "SECOND TEXT");
    file_ = dir_.File("program.$$$");
    Choose(file_);
    form.SaveFileAsClick();
    saved_ = ReadBytes(file_);
    form.OpenFile(file_);
    QApplication::setActiveWindow(&form);
    form.Grid(0)->setFocus();
    return form;
  }
  // Saves the document elsewhere to compare what it holds with the saved file.
  std::string CurrentBytes(TMainForm& form) {
    // Works on a copy so that saving cannot touch the window's document, whose unsaved mark the
    // tests check afterwards. Stored texts are taken over, which spares them the conversion to
    // display form and back.
    TStrokeArray copy;
    copy.SetLibrary(form.Library());
    for (int i = 0; i < form.Document(0).Count(); ++i)
      copy.Add(form.Document(0).GetCode(i), form.Document(0).GetStoredText(i));
    const std::string file = dir_.File("current.$$$");
    EXPECT_EQ(copy.SaveToFile(0, file), kCodecOk);
    return ReadBytes(file);
  }

  std::string file_;
  std::string saved_;
};

TEST_F(HistoryWindowTest, InsertThenCtrlZLeavesTheSavedProgram) {
  TMainForm& form = StartWithFile();
  EXPECT_FALSE(form.Action("Undo")->isEnabled()) << "opening a file starts a new history";
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 2));
  QTest::keyClick(form.Grid(0), Qt::Key_Insert);
  ASSERT_EQ(form.Document(0).Count(), 4);
  EXPECT_TRUE(form.Document(0).Modified());
  EXPECT_EQ(form.Action("Undo")->text(), QStringLiteral("Undo Add New Command"));

  QTest::keyClick(form.Grid(0), Qt::Key_Z, Qt::ControlModifier);
  // Equal bytes and a cleared mark belong together: undoing back to the saved state counts as
  // unmodified, and the redo below sets the mark again.
  EXPECT_EQ(CurrentBytes(form), saved_);
  EXPECT_FALSE(form.Document(0).Modified());
  EXPECT_FALSE(form.Action("Undo")->isEnabled());
  EXPECT_EQ(form.Action("Redo")->text(), QStringLiteral("Redo Add New Command"));

  QTest::keyClick(form.Grid(0), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(form.Document(0).Count(), 4);
  EXPECT_TRUE(form.Document(0).Modified());
  QTest::keyClick(form.Grid(0), Qt::Key_Z, Qt::ControlModifier);
  // Ctrl+Y and Ctrl+Shift+Z both redo; the Ctrl+Z before it brings the count back to 3, so the 4
  // below comes from this key.
  QTest::keyClick(form.Grid(0), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(form.Document(0).Count(), 4);
}

TEST_F(HistoryWindowTest, DeleteIsUndoneAndTheRowComesBackIntoView) {
  TMainForm& form = StartWithFile();
  ASSERT_TRUE(form.Grid(0)->MoveTo(1, 3));
  QTest::keyClick(form.Grid(0), Qt::Key_Delete);
  ASSERT_EQ(form.Document(0).Count(), 2);
  EXPECT_EQ(form.Action("Undo")->text(), QStringLiteral("Undo Delete Command"));
  form.Action("Undo")->trigger();
  EXPECT_EQ(CurrentBytes(form), saved_);
  // With two commands left there was no row 3, so the undo itself has to move the selection back
  // to the restored command.
  EXPECT_EQ(form.Grid(0)->Row(), 3);
}

TEST_F(HistoryWindowTest, TypedTextIsOneStepAndCtrlZInTheEditorTakesItBack) {
  TMainForm& form = StartWithFile();
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(2, 1));
  ASSERT_TRUE(grid.ShowEditor());
  grid.TypeText(QStringLiteral("!!!"));
  EXPECT_EQ(form.Document(0).GetText(0), "HELLO WORLD!!!");
  EXPECT_EQ(form.Action("Undo")->text(), QStringLiteral("Undo Typing"));
  // The window's Undo, not the line edit's own, has the key.
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Z, Qt::ControlModifier);
  // One Ctrl+Z removes the three typed characters together and closes the cell's editor. The text
  // is then the saved one, so the mark goes as well.
  EXPECT_EQ(form.Document(0).GetText(0), "HELLO WORLD");
  EXPECT_FALSE(grid.EditorVisible());
  EXPECT_FALSE(form.Document(0).Modified());
}

TEST_F(HistoryWindowTest, RemoteReplacementsCanBeUndone) {
  TMainForm& form = StartWithFile();
  // Never saved, so the undo of the remote clear has to return this text and not the one in the
  // file.
  form.Document(0).SetText(0, "UNSAVED WORK");
  form.HandOver("@clear\r\n");
  ASSERT_EQ(form.Document(0).Count(), 0);
  EXPECT_EQ(form.Action("Undo")->text(), QStringLiteral("Undo Remote Clear"));
  form.Action("Undo")->trigger();
  ASSERT_EQ(form.Document(0).Count(), 3);
  EXPECT_EQ(form.Document(0).GetText(0), "UNSAVED WORK");
  EXPECT_TRUE(form.Document(0).Modified()) << "brought back unsaved work keeps its mark";
}

TEST_F(HistoryWindowTest, NewFileAndALibrarySwitchForgetTheHistory) {
  TMainForm& form = StartWithFile();
  form.AddNewCommand();
  ASSERT_TRUE(form.Action("Undo")->isEnabled());
  // Picks a library other than the current one, so a real switch takes place.
  form.SelectLibrary(form.Library() == 0 ? 1 : 0);
  EXPECT_FALSE(form.Action("Undo")->isEnabled());
  form.AddNewCommand();
  ASSERT_TRUE(form.Action("Undo")->isEnabled());
  // Clears the mark so that NewFileClick finds no unsaved work.
  form.Document(0).ClearModified();
  form.NewFileClick(true);
  EXPECT_FALSE(form.Action("Undo")->isEnabled());
  EXPECT_FALSE(form.Action("Redo")->isEnabled());
}

TEST_F(HistoryWindowTest, StatusLineShowsTheTextLengthWhileTyping) {
  TMainForm& form = StartWithFile();
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(2, 1));
  ASSERT_TRUE(grid.ShowEditor());
  grid.TypeText(QStringLiteral("X"));
  const int limit = form.Document(0).ParamLengthOf(kRunningString);
  // HELLO WORLD has 11 characters and the typed X makes 12; the limit comes from the current
  // library's own length for this command.
  EXPECT_EQ(form.FormStatusBar()->PanelAt(4).text, QStringLiteral("Text length: 12 of %1").arg(limit));
  grid.HideEditor();
  EXPECT_TRUE(form.FormStatusBar()->PanelAt(4).text.isEmpty());
}

TEST_F(HistoryWindowTest, ALongTextScrollsInItsEditorAndIsWholeInTheToolTip) {
  TMainForm& form = StartWithFile();
  TsDrawGrid& grid = *form.Grid(0);
  const std::string longText(120, 'W');
  form.Document(0).SetText(0, longText);
  const QRect cell = grid.CellRect(2, 1);
  // A precondition: if the 120 glyphs fitted into the cell, nothing would have to scroll and the
  // caret check would prove nothing.
  ASSERT_LT(cell.width(), 120 * kGlyphCellWidth);
  EXPECT_EQ(grid.CellToolTip(1), QString::fromStdString(longText));
  ASSERT_TRUE(grid.MoveTo(2, 1));
  ASSERT_TRUE(grid.ShowEditor());
  QLineEdit& editor = *grid.InplaceEditor();
  EXPECT_LE(editor.width(), cell.width());
  editor.end(false);
  grid.TypeText(QStringLiteral("Z"));
  editor.repaint();  // the line edit scrolls its text when it paints
  // The caret at the end of a text longer than the cell is still inside the editor.
  EXPECT_TRUE(editor.rect().contains(editor.inputMethodQuery(Qt::ImCursorRectangle).toRect().center()));
}

// ---- board view -----------------------------------------------------------------------

class BoardViewTest : public HistoryWindowTest {};

TEST_F(BoardViewTest, DrawsLitDotsForATextAndMarksThePlayingRow) {
  TMainForm& form = StartWithFile();
  TBoardPanel& panel = *form.BoardView();
  ASSERT_TRUE(panel.isVisible()) << "shown by default";
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 1));
  QTRY_VERIFY_WITH_TIMEOUT(panel.Leds(0)->LitDots() > 0, 10000);
  EXPECT_EQ(panel.Leds(0)->Frame().Width(), panel.Play(0).Width());
  EXPECT_GT(panel.Play(0).Width(), 0);
  // Both values are read without running events in between, so the timer cannot move the play on
  // between them.
  EXPECT_EQ(form.Grid(0)->PlayingRow(), panel.Play(0).PlayingCommand() + 1);
  EXPECT_TRUE(panel.TimerRunning());
}

TEST_F(BoardViewTest, FollowsTheChosenCommandAndTheEdits) {
  TMainForm& form = StartWithFile();
  TBoardPanel& panel = *form.BoardView();
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 3));
  // Choosing a row moves the play at once, so no waiting is needed here, unlike after an edit.
  EXPECT_EQ(panel.Play(0).PlayingCommand(), 2);
  EXPECT_EQ(form.Grid(0)->PlayingRow(), 3);
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 1));
  EXPECT_EQ(panel.Play(0).PlayingCommand(), 0);

  // An edit reaches the board shortly after, from the chosen command.
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 3));
  // The text is emptied before the code changes and set afterwards, so SECOND TEXT never stands as
  // the parameter of a delay.
  form.Document(0).SetText(2, "");
  form.Document(0).SetCode(2, kDelayCode);
  form.Document(0).SetText(2, "2");
  // The command was already 2 before the edit, so the dark board is what shows that the delay has
  // replaced the text.
  QTRY_VERIFY_WITH_TIMEOUT(panel.Play(0).PlayingCommand() == 2 && panel.Leds(0)->LitDots() == 0, 10000);
}

TEST_F(BoardViewTest, PausesAndHidesFromTheSetupEntry) {
  TMainForm& form = StartWithFile();
  TBoardPanel& panel = *form.BoardView();
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 1));
  QTRY_VERIFY_WITH_TIMEOUT(panel.Leds(0)->LitDots() > 0, 10000);
  panel.PlayButton()->click();
  EXPECT_FALSE(panel.Playing());
  EXPECT_FALSE(panel.TimerRunning());
  const long long frame = panel.Play(0).FrameIndex();
  // Runs the event loop for 200 ms, in which a timer still going would have moved the frame.
  QTest::qWait(200);
  EXPECT_EQ(panel.Play(0).FrameIndex(), frame);
  QTest::keyClick(form.Grid(0), Qt::Key_F5);
  EXPECT_TRUE(panel.Playing());
  QTRY_VERIFY_WITH_TIMEOUT(panel.Play(0).FrameIndex() != frame, 10000);

  form.Action("BoardView")->trigger();
  EXPECT_FALSE(panel.isVisible());
  EXPECT_FALSE(panel.TimerRunning());
  EXPECT_EQ(form.Grid(0)->PlayingRow(), -1);
  // The default given here is 1, so a 0 can only come from the entry written when the view was
  // hidden.
  EXPECT_EQ(Ini().ReadInteger("Common", "BoardView", 1), 0);
  // Ends the first window before another starts from the same settings; form and panel must not be
  // used after this.
  form_.reset();
  TMainForm& again = Start();
  EXPECT_FALSE(again.BoardView()->isVisible());
  EXPECT_FALSE(again.Action("BoardView")->isChecked());
}

TEST_F(BoardViewTest, ADoubleBoardShowsBothBoardsEachWithItsOwnProgram) {
  TMainForm& form = Start();
  int doubleLibrary = -1;
  // Takes the first double board and stops at the end of the library indexes; the ASSERT below
  // catches the case that none was found.
  for (int library = 0; doubleLibrary < 0 && IsLibraryIndex(library); ++library) {
    if (IsDoubleBoard(library)) doubleLibrary = library;
  }
  ASSERT_GE(doubleLibrary, 0);
  form.SelectLibrary(doubleLibrary);
  form.Document(0).Add(kRunningString, "UPPER");
  form.Document(1).Add(kDelayCode, "5");
  TBoardPanel& panel = *form.BoardView();
  EXPECT_EQ(panel.BoardCount(), 2);
  EXPECT_TRUE(panel.Leds(1)->isVisible());
  QTRY_VERIFY_WITH_TIMEOUT(panel.Leds(0)->LitDots() > 0, 10000);
  EXPECT_EQ(panel.Leds(1)->LitDots(), 0) << "the second board plays only a pause";
  // Shows that the second board is dark because its program is a pause, and not because it has no
  // program.
  EXPECT_FALSE(panel.Play(1).Empty());
}

}  // namespace
