// After a save the grid shows what the file holds, and says what storing
// changed; a text cell names the characters the board has no place for.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "WindowFixture.h"
#include "core/CodePage.h"
#include "core/CommandCatalogue.h"
#include "editor/sStatusBar.h"

using namespace banvero;
using namespace banvero::test;

namespace {

constexpr int kText = 13;  // a text as wide as the line

// Each row of the window's document against the file read back.
void ExpectSameAsFile(const TStrokeArray& shown, const std::string& file) {
  TStrokeArray reread;
  reread.SetLibrary(shown.Library());
  ASSERT_EQ(reread.LoadFromFile(0, file), 0);
  ASSERT_EQ(shown.Count(), reread.Count());
  for (int i = 0; i < reread.Count(); ++i) {
    EXPECT_EQ(shown.GetCode(i), reread.GetCode(i)) << "row " << i + 1;
    EXPECT_EQ(shown.GetStoredText(i), reread.GetStoredText(i)) << "row " << i + 1;
  }
}

// Key presses as a keyboard sends them, each with its character (QTest's
// own key clicks take only ASCII).
void TypeKeys(QLineEdit& editor, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(&editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(&editor, &release);
  }
}

}  // namespace

TEST_F(WindowTest, SavingShowsWhatTheFileHoldsAndSaysWhatChanged) {
  TMainForm& form = Start();
  TStrokeArray& document = form.Document(0);
  document.Add(kText, "HEAD");
  document.Add(kRunningString, "ONE");
  document.Add(kRunningString, "TWO");
  document.Add(kDelayCode, "2");
  document.Add(kRunningString, "");
  document.Add(kRunningString, "END");
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(1, 6));

  const std::string file = dir_.File("joined.$$$");
  Choose(file);
  form.SaveFileClick();

  ASSERT_EQ(document.Count(), 4);
  ExpectSameAsFile(document, file);
  EXPECT_EQ(document.GetStoredText(1), "ONETWO");
  EXPECT_FALSE(form.isWindowModified());
  EXPECT_FALSE(document.Modified());
  EXPECT_EQ(grid.Row(), 4) << "the cursor stays on the command it was on";
  EXPECT_TRUE(form.StatusMessageShown());
  EXPECT_EQ(form.StatusMessage().toStdString(),
            "Saved; the running strings of rows 2\u20133 were stored as one; "
            "the empty running string of row 5 was left out.");

  // Undo brings back the rows as typed, which the file does not hold.
  form.UndoClick();
  EXPECT_EQ(document.Count(), 6);
  EXPECT_TRUE(form.isWindowModified());
  form.RedoClick();
  EXPECT_EQ(document.Count(), 4);
  EXPECT_FALSE(form.isWindowModified());

  // A program the file keeps as it is: the save says so for a moment.
  form.SaveFileClick();
  EXPECT_EQ(document.Count(), 4);
  EXPECT_EQ(form.StatusMessage().toStdString(), "Saved joined.$$$");
  EXPECT_TRUE(form.StatusMessageSuccess());
  ASSERT_TRUE(QMetaObject::invokeMethod(form.ClockTimer(), "timeout"));
  EXPECT_FALSE(form.StatusMessageShown());
  ExpectSameAsFile(document, file);
}

// A failed save stands in red until a save goes through, and a message the
// panel cannot hold is whole in its tooltip.
TEST_F(WindowTest, ASaveThatWentThroughReplacesTheRedFailure) {
  TMainForm& form = Start();
  form.resize(636, 400);
  QApplication::processEvents();
  form.Document(0).Add(kRunningString, "HELLO");
  const std::string missing = dir_.File("no-such-folder/with-a-rather-long-name-for-the-panel/program.$$$");
  Choose(missing);
  form.SaveFileClick();
  ASSERT_TRUE(Shown(6));
  ASSERT_TRUE(form.StatusMessageShown());
  EXPECT_FALSE(form.StatusMessageSuccess());
  const TsStatusBar& bar = *form.FormStatusBar();
  const QRect panel = bar.PanelRect(4);
  const QString failure = form.StatusMessage();
  ASSERT_GT(bar.fontMetrics().horizontalAdvance(failure), panel.width()) << "the text must not fit for this check";
  EXPECT_EQ(bar.ToolTipAt(panel.center()), failure);
  ASSERT_TRUE(QMetaObject::invokeMethod(form.ClockTimer(), "timeout"));
  EXPECT_TRUE(form.StatusMessageShown()) << "a failure stays until the next action";

  Choose(dir_.File("program.$$$"));
  form.SaveFileAsClick();
  EXPECT_EQ(form.StatusMessage().toStdString(), "Saved program.$$$");
  EXPECT_TRUE(form.StatusMessageSuccess());
  EXPECT_EQ(bar.ToolTipAt(panel.center()).toStdString(), "Saved program.$$$");
}

TEST_F(WindowTest, TextCellNamesCharactersTheBoardLacks) {
  TMainForm& form = Start();
  TStrokeArray& document = form.Document(0);
  document.Add(kRunningString, "");
  TsDrawGrid& grid = *form.Grid(0);
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(grid.MoveTo(2, 1));
  ASSERT_TRUE(grid.ShowEditor());
  QLineEdit& editor = *grid.InplaceEditor();

  TypeKeys(editor, QStringLiteral("A€"));
  EXPECT_EQ(document.GetStoredText(0), "A?");
  ASSERT_TRUE(form.StatusMessageShown());
  EXPECT_EQ(form.StatusMessage().toStdString(), "€ is not on the board; it will be stored as ?.");

  // The next plain character is no news: the line goes as a refused digit's does.
  TypeKeys(editor, QStringLiteral("B"));
  EXPECT_FALSE(form.StatusMessageShown());

  // A paste names each character once, with what it becomes.
  QApplication::clipboard()->setText(QStringLiteral("C—…—"));
  editor.paste();
  EXPECT_EQ(Win1251ToUtf8(document.GetText(0)), "A?BC-:-");
  ASSERT_TRUE(form.StatusMessageShown());
  EXPECT_EQ(form.StatusMessage().toStdString(),
            "These characters are not on the board and will be stored differently: — as -, … as :.");
}
