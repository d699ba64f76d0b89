// The Edit menu in the window: its entries and keys, the grids' pop-up menu,
// the text entries on the in-place editor's selection, the keys while a text
// is typed, and Insert Symbol with the symbol picker.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "WindowFixture.h"
#include "core/CodePage.h"
#include "core/CommandCatalogue.h"
#include "editor/SelectUnit.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// Opens the in-place editor on a text cell as a click would.
QLineEdit& EditText(TMainForm& form, int documentIndex, int row) {
  TsDrawGrid& grid = *form.Grid(documentIndex);
  QApplication::setActiveWindow(&form);
  EXPECT_TRUE(grid.MoveTo(2, row));
  EXPECT_TRUE(grid.ShowEditor());
  return *grid.InplaceEditor();
}

// While the next modal window runs: double-click the picker's cell, or press Escape (column -1).
void AnswerPicker(int row, int column, int* shownFirstCode = nullptr) {
  QTimer::singleShot(0, [=] {
    auto* picker = qobject_cast<TSelectForm*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    if (shownFirstCode != nullptr) *shownFirstCode = picker->SelectGrid()->Layout().firstCode;
    if (column < 0) {
      QTest::keyClick(picker->SelectGrid(), Qt::Key_Escape);
    } else {
      QTest::mouseDClick(picker->SelectGrid(), Qt::LeftButton, Qt::NoModifier,
                         picker->SelectGrid()->CellRect(row, column).center());
    }
  });
}

}  // namespace

TEST_F(WindowTest, EditMenuHoldsTheElevenEntriesWithTheirKeys) {
  TMainForm& form = Start();
  const std::vector<std::pair<QString, QKeySequence>> expected{
      {"Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {"Redo", QKeySequence(Qt::CTRL | Qt::Key_Y)},
      {"InsertSymbol", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
      {"CutText", QKeySequence(Qt::CTRL | Qt::Key_X)},
      {"CopyText", QKeySequence(Qt::CTRL | Qt::Key_C)},
      {"PasteText", QKeySequence(Qt::CTRL | Qt::Key_V)},
      {"DeleteText", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
      {"AddCommand", QKeySequence(Qt::Key_Insert)},
      {"InsertCommand", QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
      {"ChangeCommand", QKeySequence(Qt::Key_F4)},
      {"CutCommand", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X)},
      {"CopyCommand", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
      {"PasteCommand", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
      {"DeleteCommand", QKeySequence(Qt::Key_Delete)},
  };
  std::vector<std::pair<QString, QKeySequence>> entries;
  for (QAction* action : form.EditMenu()->actions()) {
    if (!action->isSeparator()) entries.emplace_back(action->objectName(), action->shortcut());
  }
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(form.Action("InsertSymbol")->text(), QStringLiteral("Insert Symbol"));
  EXPECT_EQ(form.Action("CutText")->text(), QStringLiteral("Cut Text to ClipBoard"));
  // Nothing is chosen at start: the entries that need a cell are disabled.
  for (const char* name : {"InsertSymbol", "CutText", "CopyText", "PasteText", "DeleteText", "CutCommand",
                           "CopyCommand", "PasteCommand", "DeleteCommand", "InsertCommand"}) {
    EXPECT_FALSE(form.Action(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(form.Action("AddCommand")->isEnabled());
}

TEST_F(WindowTest, PopupEntriesCarryTheirGridsDocument) {
  TMainForm& form = Start();
  form.SelectLibrary(4);  // a double board: two grids
  form.Document(0).Add(kRunningString, "TOP");
  form.Document(1).Add(kRunningString, "BOTTOM");
  form.Document(1).Add(kDelayCode, "4");
  // Right-click on row 2 of the second grid, which takes the focus.
  ASSERT_TRUE(form.Grid(1)->MoveTo(1, 2));
  form.Grid(1)->setFocus();
  form.UpdateEditState(1, 1, 2);
  const QList<QAction*> popup = form.PopupMenu()->actions();
  ASSERT_EQ(popup.size(), form.EditMenu()->actions().size());
  for (QAction* entry : popup) {
    if (!entry->isSeparator()) {
      EXPECT_EQ(entry->data().toInt(), 1) << entry->objectName().toStdString();
    }
  }
  QAction* copy = nullptr;
  for (QAction* entry : popup) {
    if (entry->objectName() == QLatin1String("CopyCommand")) copy = entry;
  }
  ASSERT_NE(copy, nullptr);
  copy->trigger();
  ASSERT_TRUE(form.Clipboards().CommandClipboard().has_value());
  EXPECT_EQ(form.Clipboards().CommandClipboard()->code, kDelayCode);
  // The refresh after the copy is for the second grid's document: its entries carry 1 again.
  QApplication::processEvents();
  for (QAction* entry : form.PopupMenu()->actions()) {
    if (entry->objectName() == QLatin1String("PasteCommand")) {
      EXPECT_EQ(entry->data().toInt(), 1);
      EXPECT_TRUE(entry->isEnabled());
    }
  }
  // The header row enables neither command nor text entries.
  form.UpdateEditState(1, 1, 0);
  for (const char* name : {"CutCommand", "CopyCommand", "CopyText", "PasteText", "DeleteText", "PasteCommand"})
    EXPECT_FALSE(form.Action(name)->isEnabled()) << name;
}

TEST_F(WindowTest, EditEntriesActOnTheGridThatHasTheFocus) {
  TMainForm& form = Start();
  form.SelectLibrary(4);  // a double board: two grids
  form.Document(0).Add(kRunningString, "TOP");
  form.Document(1).Add(kRunningString, "BOTTOM");
  // A click in the second grid, then the focus goes back to the first one (Tab, no click).
  ASSERT_TRUE(form.Grid(1)->MoveTo(2, 1));
  form.Grid(0)->setFocus();
  form.Action("AddCommand")->trigger();
  EXPECT_EQ(form.Document(0).Count(), 2);
  EXPECT_EQ(form.Document(1).Count(), 1);
  form.Grid(1)->setFocus();
  form.Action("AddCommand")->trigger();
  EXPECT_EQ(form.Document(0).Count(), 2);
  EXPECT_EQ(form.Document(1).Count(), 2);
}

TEST_F(WindowTest, TextBeingEditedInTheSecondGridIsItsDocuments) {
  TMainForm& form = Start();
  form.SelectLibrary(4);
  form.Document(0).Add(kRunningString, "TOP");
  form.Document(1).Add(kRunningString, "BOTTOM");
  QLineEdit& editor = EditText(form, 1, 1);
  ASSERT_TRUE(editor.hasFocus());
  // A selection in the first grid (no focus change) leaves the editor of the second one focused.
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 1));
  ASSERT_TRUE(form.Action("CopyText")->isEnabled());
  form.Action("CopyText")->trigger();
  EXPECT_EQ(form.Clipboards().TextClipboard(), "BOTTOM");
}

TEST_F(WindowTest, TextEntriesWorkOnTheEditorsSelection) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "HELLO");
  form.Document(0).Add(kRunningString, "WORLD");
  QLineEdit& editor = EditText(form, 0, 1);
  EXPECT_TRUE(form.Action("InsertSymbol")->isEnabled());
  EXPECT_FALSE(form.Action("PasteText")->isEnabled());

  editor.setSelection(1, 3);
  form.Action("CopyText")->trigger();
  EXPECT_EQ(form.Clipboards().TextClipboard(), "ELL");
  EXPECT_TRUE(form.Action("PasteText")->isEnabled());

  editor.setSelection(4, 1);  // the O
  form.Action("PasteText")->trigger();
  EXPECT_EQ(form.Document(0).GetStoredText(0), "HELLELL");
  EXPECT_EQ(editor.text(), QStringLiteral("HELLELL"));

  editor.setSelection(0, 4);
  form.Action("CutText")->trigger();
  EXPECT_EQ(form.Clipboards().TextClipboard(), "HELL");
  EXPECT_EQ(form.Document(0).GetStoredText(0), "ELL");
  EXPECT_EQ(editor.text(), QStringLiteral("ELL"));

  // Without an open editor the entries take the whole text of the remembered row.
  form.Grid(0)->HideEditor();
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 2));
  form.Action("PasteText")->trigger();
  EXPECT_EQ(form.Document(0).GetStoredText(1), "HELL");
  form.Action("DeleteText")->trigger();
  EXPECT_EQ(form.Document(0).GetStoredText(1), "");
  EXPECT_FALSE(form.Action("CopyText")->isEnabled());  // nothing left to copy
}

TEST_F(WindowTest, EditKeysWinOverTheEditorsOwnWhileTyping) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "ABCDEF");
  QLineEdit& editor = EditText(form, 0, 1);
  ASSERT_TRUE(editor.hasFocus() || form.Grid(0)->hasFocus());
  editor.setFocus();
  editor.setSelection(2, 2);
  QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(form.Clipboards().TextClipboard(), "CD");
  editor.setSelection(0, 1);
  QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "CDBCDEF");
  // Ctrl+Ins opens the symbol picker rather than copying.
  AnswerPicker(0, -1);
  QTest::keyClick(&editor, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "CDBCDEF");
  EXPECT_EQ(form.ToolWindow(), nullptr);
}

TEST_F(WindowTest, InsertSymbolInsertsTheChosenCodeAtTheCaret) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "AB");
  QLineEdit& editor = EditText(form, 0, 1);
  editor.setCursorPosition(1);
  int firstCode = -1;
  AnswerPicker(8, 0, &firstCode);  // code 0x80, the Cyrillic A on the board
  form.Action("InsertSymbol")->trigger();
  EXPECT_EQ(firstCode, 0);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "A\x80" "B");
  EXPECT_EQ(editor.text(), QStringLiteral("AАB"));  // shown as the typed Cyrillic letter

  // Escape and code 0 insert nothing.
  AnswerPicker(0, -1);
  form.Action("InsertSymbol")->trigger();
  AnswerPicker(0, 0);
  form.Action("InsertSymbol")->trigger();
  EXPECT_EQ(form.Document(0).GetStoredText(0), "A\x80" "B");

  // With a selection the symbol goes to the end of the text.
  editor.setSelection(0, 1);
  AnswerPicker(4, 1);  // 'A'
  form.Action("InsertSymbol")->trigger();
  EXPECT_EQ(form.Document(0).GetStoredText(0), "A\x80" "BA");
}

TEST_F(WindowTest, InsertSymbolKeyWorksOnAClosedTextCell) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "AB");
  TsDrawGrid& grid = *form.Grid(0);
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(grid.MoveTo(2, 1));
  ASSERT_FALSE(grid.EditorVisible());
  AnswerPicker(4, 1);  // 'A'
  QTest::keyClick(&grid, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_TRUE(grid.EditorVisible());
  EXPECT_EQ(form.Document(0).GetStoredText(0), "ABA");
  // On the operation column the key opens nothing.
  grid.HideEditor();
  ASSERT_TRUE(grid.MoveTo(1, 1));
  QTest::keyClick(&grid, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(form.ToolWindow(), nullptr);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "ABA");
}

TEST_F(WindowTest, InsertSymbolUnderFontTwoInsertsTheCodeUnconverted) {
  TMainForm& form = Start();
  form.Document(0).Add(3, "");  // Select Font 2
  form.Document(0).Add(kRunningString, "");
  QLineEdit& editor = EditText(form, 0, 2);
  AnswerPicker(8, 0);
  form.Action("InsertSymbol")->trigger();
  EXPECT_EQ(form.Document(0).GetStoredText(1), "\x80");
  // Not translated: the editor shows the Windows-1251 character of byte 0x80.
  EXPECT_EQ(editor.text(), QString::fromStdString(Win1251ToUtf8("\x80")));
}

TEST_F(WindowTest, ModBusPickerStartsAt32AndAHandOverClosesIt) {
  TMainForm& form = Start();
  form.SelectLibrary(3);
  form.Document(0).Add(kRunningString, "");
  EditText(form, 0, 1);
  bool closedByHandOver = false;
  QTimer::singleShot(0, [&] {
    auto* picker = qobject_cast<TSelectForm*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->SelectGrid()->Layout().firstCode, 32);
    EXPECT_EQ(picker->SelectGrid()->Layout().rows, 14);
    EXPECT_EQ(form.ToolWindow(), picker);
    form.HandOver("@addr1`5\r\n");
    closedByHandOver = !picker->isVisible();
  });
  form.Action("InsertSymbol")->trigger();
  EXPECT_TRUE(closedByHandOver);
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 5);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "");
}
