// The window by keyboard alone: the operation cell's command list (its keys,
// type-ahead, one undo step, Escape), the empty program's first row, Tab
// between the cells, the row current after a file is opened, and the pop-up
// menu from the Menu key at the current cell.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "WindowFixture.h"
#include "core/CommandCatalogue.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// Drives the window's grid with synthetic key events and reads the results back from the document,
// the undo history and the grid. StartWith gives each test a started window whose first grid has
// the focus. While the command list is closed, keys go to the grid; once it is open they go to the
// list's own view, and an open text editor gets its closing keys itself. Column 1 holds the
// operation, column 2 the text, and row 0 is the header, so grid row 2 shows document command 1.
class KeyboardTest : public WindowTest {
 protected:
  // A window started with a program file of these commands (none: a new program).
  TMainForm& StartWith(const std::vector<std::pair<int, std::string>>& commands) {
    std::vector<std::string> args;
    if (!commands.empty()) {
      TStrokeArray file;
      // A file named at the start brings its library along without a question, so the window comes
      // up on library 1 with no message to answer.
      file.SetLibrary(1);
      for (const auto& [code, text] : commands) file.Add(static_cast<std::uint8_t>(code), text);
      args.push_back(dir_.File("start.$$$"));
      // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning
      // a reference does not allow.
      EXPECT_EQ(file.SaveToFile(0, args.back()), 0);
    }
    TMainForm& form = Start(args);
    // Catches a file that was not loaded before a test goes on with the wrong rows; an empty
    // command list must give a count of 0.
    EXPECT_EQ(form.Document(0).Count(), static_cast<int>(commands.size()));
    // Keyboard focus needs an active window: without this call setFocus would only take effect
    // once the window became active.
    QApplication::setActiveWindow(&form);
    form.Grid(0)->setFocus();
    return form;
  }
  static QAbstractItemView& List(TMainForm& form) { return *form.CommandBox()->view(); }
  static bool ListOpen(TMainForm& form) { return form.CommandBox()->view()->isVisible(); }
  static int IndexOfCode(TMainForm& form, int code) { return form.CommandBox()->findData(code); }
};

// The name goes into failure messages, where the bare key constant would print as a number.
struct OpeningKey {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* name;
};

}  // namespace

TEST_F(KeyboardTest, TheOperationCellsKeysOpenItsListAndEscapeLeavesTheCommand) {
  // The row under test is the second one, so a list that opened at the first row's command would
  // be noticed.
  TMainForm& form = StartWith({{kRunningString, "ONE"}, {kDelayCode, "5"}});
  TsDrawGrid& grid = *form.Grid(0);
  for (const OpeningKey k : {OpeningKey{Qt::Key_F2, Qt::NoModifier, "F2"}, {Qt::Key_Return, Qt::NoModifier, "Enter"},
                             {Qt::Key_Space, Qt::NoModifier, "Space"}, {Qt::Key_F4, Qt::NoModifier, "F4"},
                             {Qt::Key_Down, Qt::AltModifier, "Alt+Down"}, {Qt::Key_Up, Qt::AltModifier, "Alt+Up"}}) {
    ASSERT_TRUE(grid.MoveTo(1, 2));
    QTest::keyClick(&grid, k.key, k.modifiers);
    ASSERT_TRUE(ListOpen(form)) << k.name;
    // The list starts at the row's own command.
    EXPECT_EQ(List(form).currentIndex().row(), IndexOfCode(form, kDelayCode)) << k.name;
    // Moving the highlight first gives Escape a choice to discard; closing an untouched list would
    // prove little.
    QTest::keyClick(&List(form), Qt::Key_Down);
    QTest::keyClick(&List(form), Qt::Key_Escape);
    EXPECT_FALSE(ListOpen(form)) << k.name;
    EXPECT_EQ(form.Document(0).GetCode(1), kDelayCode) << k.name;
    // Also fails if Escape wrote the same code back as an undo step, which the code check above
    // cannot see.
    EXPECT_FALSE(form.History(0).CanUndo()) << k.name;
  }
  // On the text cell the same keys are the text's.
  ASSERT_TRUE(grid.MoveTo(2, 1));
  QTest::keyClick(&grid, Qt::Key_F2);
  EXPECT_FALSE(ListOpen(form));
  EXPECT_TRUE(grid.EditorVisible());
}

TEST_F(KeyboardTest, ArrowsAndEnterChangeTheCommandAsOneUndoStep) {
  TMainForm& form = StartWith({{kRunningString, "ONE"}, {kDelayCode, "5"}});
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(1, 1));
  QTest::keyClick(&grid, Qt::Key_F2);
  ASSERT_TRUE(ListOpen(form));
  const int target = IndexOfCode(form, kDelayCode);
  const int from = List(form).currentIndex().row();
  // Walks the highlight one entry at a time: from 3 to 7 sends Down four times, from 7 to 3 sends
  // Up four times, and equal indexes send nothing.
  for (int i = from; i != target; i += target > from ? 1 : -1)
    QTest::keyClick(&List(form), target > from ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(&List(form), Qt::Key_Return);
  EXPECT_FALSE(ListOpen(form));
  EXPECT_EQ(form.Document(0).GetCode(0), kDelayCode);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "1");  // "ONE" is no count: the count sent
  EXPECT_TRUE(grid.hasFocus());
  // Code and text both changed, yet one Undo must restore both and leave nothing more to undo.
  form.Action("Undo")->trigger();
  EXPECT_EQ(form.Document(0).GetCode(0), kRunningString);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "ONE");
  EXPECT_FALSE(form.History(0).CanUndo());
}

TEST_F(KeyboardTest, TypingANamesFirstLettersChoosesThatCommand) {
  TMainForm& form = StartWith({{kRunningString, "ONE"}});
  QComboBox& box = *form.CommandBox();
  // A command whose first three letters no other name starts with.
  int target = -1;
  for (int i = 0; i < box.count() && target < 0; ++i) {
    const QString prefix = box.itemText(i).left(3);
    // A shorter name gives no three letters to type, and choosing the row's present command would
    // change nothing.
    if (prefix.size() < 3 || box.itemData(i).toInt() == kRunningString) continue;
    int matches = 0;
    // Each bool adds 0 or 1, and a name matches itself, so a unique prefix counts 1 and not 0.
    for (int j = 0; j < box.count(); ++j) matches += box.itemText(j).startsWith(prefix, Qt::CaseInsensitive);
    if (matches == 1) target = i;
  }
  ASSERT_GE(target, 0);
  // Typed in lower case, so the search has to ignore case.
  const QString typed = box.itemText(target).left(3).toLower();
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(1, 1));
  // The first letter opens the list; the open list takes the next ones.
  QTest::keyClicks(&grid, typed.left(1));
  ASSERT_TRUE(ListOpen(form));
  // Sends the second and third letter. The first one, which went to the grid, must still count in
  // the search.
  QTest::keyClicks(&List(form), typed.mid(1));
  EXPECT_EQ(List(form).currentIndex().row(), target) << typed.toStdString();
  QTest::keyClick(&List(form), Qt::Key_Enter);
  EXPECT_EQ(form.Document(0).GetCode(0), box.itemData(target).toInt());
}

TEST_F(KeyboardTest, AnEmptyProgramStartsWithACommandChosenByKeyboard) {
  TMainForm& form = StartWith({});
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.hasFocus());
  // With no commands there is still one empty row, and its operation cell is the current one.
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_TRUE(form.Action("ChangeCommand")->isEnabled());
  QTest::keyClick(&grid, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(ListOpen(form));
  // The empty row offers the command a new row gets.
  EXPECT_EQ(List(form).currentIndex().row(), IndexOfCode(form, kRunningString));
  QTest::keyClick(&List(form), Qt::Key_Return);
  ASSERT_EQ(form.Document(0).Count(), 1);
  EXPECT_EQ(form.Document(0).GetCode(0), kRunningString);
  // Then the text: Tab to its cell and type.
  QTest::keyClick(&grid, Qt::Key_Tab);
  EXPECT_EQ(grid.Col(), 2);
  QTest::keyClicks(&grid, "HI");
  // Typing opened the editor, which now takes the keys, so Return is sent to it and not to the
  // grid.
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "HI");
  EXPECT_TRUE(form.Action("DeleteCommand")->isEnabled());
  // One step for the typed text and one for the new command: were "H" and "I" separate steps, two
  // undos would still leave the command.
  form.Action("Undo")->trigger();
  form.Action("Undo")->trigger();
  EXPECT_EQ(form.Document(0).Count(), 0);
}

TEST_F(KeyboardTest, TabAndShiftTabGoBetweenTheCellsOfTheRow) {
  TMainForm& form = StartWith({{kRunningString, "ONE"}, {kDelayCode, "5"}});
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(2, 2));
  // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
  QTest::keyClick(&grid, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_TRUE(grid.hasFocus());
  EXPECT_TRUE(form.CommandBox()->isVisible());
  // The box is shown over the operation cell while the grid keeps the focus, so the next Tab still
  // reaches the grid.
  EXPECT_FALSE(form.CommandBox()->hasFocus());
  QTest::keyClick(&grid, Qt::Key_Tab);
  EXPECT_EQ(grid.Col(), 2);
  EXPECT_TRUE(grid.hasFocus());
  // From the text cell Tab leaves the grid.
  QTest::keyClick(&grid, Qt::Key_Tab);
  EXPECT_FALSE(grid.hasFocus());
}

TEST_F(KeyboardTest, ChangeCommandEntryOpensTheListOfTheCurrentRowFromItsText) {
  TMainForm& form = StartWith({{kRunningString, "ONE"}, {kDelayCode, "5"}});
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(2, 2));
  ASSERT_TRUE(grid.ShowEditor());
  EXPECT_EQ(form.Action("ChangeCommand")->shortcut(), QKeySequence(Qt::Key_F4));
  // The open editor has the keyboard, so F4 must work from there: it ends the edit and goes to
  // column 1 of the same row.
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_F4);
  ASSERT_TRUE(ListOpen(form));
  EXPECT_FALSE(grid.EditorVisible());
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 2);
  QTest::keyClick(&List(form), Qt::Key_Escape);
}

TEST_F(KeyboardTest, AfterOpeningAFileRowOneIsCurrentAndDeleteWorksAtOnce) {
  TStrokeArray file;
  file.SetLibrary(1);
  file.Add(kRunningString, "FIRST");
  file.Add(kDelayCode, "3");
  const std::string path = dir_.File("two.$$$");
  ASSERT_EQ(file.SaveToFile(0, path), 0);
  TMainForm& form = StartWith({{kRunningString, "A"}, {kDelayCode, "2"}, {kRunningString, "C"}});
  TsDrawGrid& grid = *form.Grid(0);
  // Row 3 does not exist in the two-command file opened next, so the old position cannot simply be
  // kept.
  ASSERT_TRUE(grid.MoveTo(2, 3));
  Choose(path);
  form.OpenFileClick();
  ASSERT_EQ(form.Document(0).Count(), 2);
  EXPECT_EQ(grid.Row(), 1);
  for (const char* name : {"DeleteCommand", "CutCommand", "CopyCommand", "ChangeCommand", "InsertCommand"})
    EXPECT_TRUE(form.Action(name)->isEnabled()) << name;
  QApplication::setActiveWindow(&form);
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_Delete);
  ASSERT_EQ(form.Document(0).Count(), 1);
  EXPECT_EQ(form.Document(0).GetCode(0), kDelayCode);
}

TEST_F(KeyboardTest, MenuKeyAndShiftF10OpenThePopupAtTheCurrentCellForItsRow) {
  TMainForm& form = StartWith({{kRunningString, "ONE"}, {kDelayCode, "5"}, {kRunningString, "THREE"}});
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(2, 3));
  // CellRect is in viewport coordinates and the menu's position is on the screen, so the corner is
  // mapped before they are compared.
  const QRect cell(grid.viewport()->mapToGlobal(grid.CellRect(2, 3).topLeft()), grid.CellRect(2, 3).size());
  // A menu placed at the mouse pointer would appear near row 1 and fail the position check.
  QTest::mouseMove(grid.viewport(), grid.CellRect(2, 1).center());  // the mouse elsewhere
  for (const OpeningKey k : {OpeningKey{Qt::Key_Menu, Qt::NoModifier, "Menu"},
                             {Qt::Key_F10, Qt::ShiftModifier, "Shift+F10"}}) {
    QTest::keyClick(&grid, k.key, k.modifiers);
    QMenu* popup = form.PopupMenu();
    ASSERT_TRUE(popup->isVisible()) << k.name;
    // QRect::bottom() is top + height - 1: a cell at 60 with height 20 gives 79, so a menu right
    // below it at 80 differs by 1.
    EXPECT_LE(std::abs(popup->pos().y() - cell.bottom()), 2) << k.name;
    // At the cell's left edge, or moved left as far as the screen needs.
    EXPECT_LE(popup->pos().x(), cell.left()) << k.name;
    EXPECT_GT(popup->geometry().right(), cell.left()) << k.name;
    // Closed before the next key, or the visibility check would pass on the menu left from the
    // first round.
    popup->hide();
  }
  // Its entries act on the current row.
  form.PopupMenu()->findChild<QAction*>("DeleteCommand")->trigger();
  ASSERT_EQ(form.Document(0).Count(), 2);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "ONE");
  EXPECT_EQ(form.Document(0).GetCode(1), kDelayCode);
}
