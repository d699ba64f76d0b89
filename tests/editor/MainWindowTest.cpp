// The main window on the offscreen platform: creation from stored settings,
// library layout, grid editing, file commands with their messages, file drop,
// hand-over commands and closing.
#include <QAction>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <filesystem>
#include <unistd.h>
#include <QSplitter>
#include <QTest>
#include <QUrl>

#include "core/CommandCatalogue.h"
#include "core/Translation.h"
#include "shell/InterfaceLanguage.h"
#include "about/sProgressStatusBar.h"
#include "editor/sStatusBar.h"
#include "WindowFixture.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// Writes a string file of the library with the given (code, text) commands.
std::string WriteStringFile(const std::string& path, int library, const std::vector<std::pair<int, std::string>>& commands) {
  TStrokeArray document;
  document.SetLibrary(library);
  // The code is cut to one byte, so the values must lie in 0 to 255.
  for (const auto& [code, text] : commands) document.Add(static_cast<std::uint8_t>(code), text);
  // Zero means the file was written. The path is returned so that a test can write a file and keep
  // its name in one statement.
  EXPECT_EQ(document.SaveToFile(0, path), 0);
  return path;
}

// The point is in viewport coordinates, the ones SendMouse expects.
QPoint CellCentre(TsDrawGrid& grid, int column, int row) { return grid.CellRect(column, row).center(); }

// Builds one mouse event by hand. A Qt event names the button that changed apart from the buttons
// held: a move has no changed button, and a release names the left button while none is held any
// more.
void SendMouse(TsDrawGrid& grid, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons) {
  const QPoint global = grid.viewport()->mapToGlobal(local);
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
  // sendEvent returns after the handler has run, so the event can live on the stack and the next
  // line of a test sees its effect.
  QApplication::sendEvent(grid.viewport(), &event);
}

// Plays a whole drag from the operation cell of a row. The first move goes 5 pixels down to start
// the drag, the second goes to the target; the target may lie outside the grid's viewport.
void DragRow(TsDrawGrid& grid, int fromRow, const QPoint& target) {
  const QPoint start = CellCentre(grid, 1, fromRow);
  SendMouse(grid, QEvent::MouseButtonPress, start, Qt::LeftButton);
  SendMouse(grid, QEvent::MouseMove, start + QPoint(0, 5), Qt::LeftButton);
  SendMouse(grid, QEvent::MouseMove, target, Qt::LeftButton);
  SendMouse(grid, QEvent::MouseButtonRelease, target, Qt::NoButton);
}

std::vector<std::string> Texts(const TStrokeArray& document) {
  std::vector<std::string> texts;
  for (int i = 0; i < document.Count(); ++i) texts.push_back(document.GetStoredText(i));
  return texts;
}

void Drop(TMainForm& form, const std::vector<std::string>& files) {
  // The events hold a pointer to this data, so it has to outlive both of them.
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
  data.setUrls(urls);
  // A drop reaches the widget that took the drag's entry, as from a real desktop drag.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.GridPanel(), &enter);
  QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.GridPanel(), &event);
}

}  // namespace

// ---- creation ------------------------------------------------------------------

TEST_F(WindowTest, StoredWindowSizeIsLimited) {
  // Settings are written before Start because the window reads them while it is created. The width
  // is above the upper limit and the height below the lower one.
  Ini().WriteInteger("Common", "FormWidth", 2000);
  Ini().WriteInteger("Common", "FormHeight", 100);
  TMainForm& form = Start();
  EXPECT_EQ(form.width(), 1024);
  // The layout may need more than 350 pixels, and Qt does not make a window smaller than its
  // minimum height, so the larger value counts.
  EXPECT_EQ(form.height(), std::max(350, form.minimumHeight()));
}

TEST_F(WindowTest, NarrowStoredWidthGivesTheMinimumWidth) {
  Ini().WriteInteger("Common", "FormWidth", 100);
  TMainForm& form = Start();
  // The stored 100 is raised to 510, or further if the layout's own minimum is wider.
  EXPECT_EQ(form.width(), std::max(510, form.minimumWidth()));
}

TEST_F(WindowTest, LastLibrarySevenStartsWithTheDoubleBoardLayout) {
  Ini().WriteInteger("Common", "LastLibrary", 7);
  TMainForm& form = Start();
  EXPECT_EQ(form.Library(), 7);
  // Both documents take the library, not just the one of the first grid.
  EXPECT_EQ(form.Document(1).Library(), 7);
  EXPECT_TRUE(form.Grid(1)->isVisible());
  EXPECT_TRUE(form.AddressBox(1)->isVisible());
  // Handle 1 lies between the two grids; a splitter keeps its handle 0 hidden.
  EXPECT_TRUE(form.GridSplitter()->handle(1)->isEnabled());
  EXPECT_TRUE(form.LibraryActions()[7]->isChecked());
}

TEST_F(WindowTest, LibraryOutOfRangeSelectsTheLastLibrary) {
  // There are 13 libraries, 0 to 12, so 20 is brought down to 12 and not back to 0.
  Ini().WriteInteger("Common", "LastLibrary", 20);
  TMainForm& form = Start();
  EXPECT_EQ(form.Library(), 12);
  EXPECT_TRUE(form.LibraryActions()[12]->isChecked());
  EXPECT_EQ(form.LibraryActions().size(), 13u);
}

TEST_F(WindowTest, CommandLineLibraryIsNotStoredButTheNextChoiceIs) {
  Ini().WriteInteger("Common", "LastLibrary", 5);
  // The stored library is 5 and the command line asks for 2, so the two sources can be told apart.
  const std::string file = WriteStringFile(dir_.File("start.$$$"), 2, {{255, "AB"}});
  TMainForm& form = Start({file, "2"});
  EXPECT_EQ(form.Library(), 2);
  EXPECT_EQ(form.Document(0).Count(), 1);
  // The stored 5 must survive a start with another library; a choice from the menu is what writes
  // the setting.
  EXPECT_EQ(Ini().ReadInteger("Common", "LastLibrary", -1), 5);
  form.LibraryActions()[3]->trigger();
  EXPECT_EQ(form.Library(), 3);
  EXPECT_EQ(Ini().ReadInteger("Common", "LastLibrary", -1), 3);
}

// Opens the Setup menu the way a click does, so its about-to-show work runs.
void ShowSetupMenu(TMainForm& form) {
  // The menu is found through a port entry it contains. value(0) gives null for an empty list, and
  // the assertion then stops here.
  auto* setup = qobject_cast<QMenu*>(form.PortActions()[0]->associatedObjects().value(0));
  ASSERT_NE(setup, nullptr);
  // popup() returns at once, unlike exec(), and announces the menu before showing it, which is
  // when the ports are read again.
  setup->popup(QPoint(0, 0));
  QApplication::processEvents();
  setup->hide();
}

TEST_F(WindowTest, SetupMenuSeesPortsAddedWhileRunning) {
  const std::string device = "/dev/banvero-test-line-8";
  TMainForm& form = Start();
  // Port entries are counted from 0, so index 7 is COM8.
  QAction* com8 = form.PortActions()[7];
  ASSERT_FALSE(com8->text().contains(QString::fromStdString(device)));
  // Another program (or an editor) adds the line while this window is open.
  Ini().WriteString("Ports", "COM8", device + " answer=200");
  ShowSetupMenu(form);
  // The label takes the device path alone: the "answer=200" part of the setting is not shown. The
  // tab puts the path in the menu's right-hand column.
  EXPECT_EQ(com8->text(), QString::fromStdString("COM8\t" + device));
  EXPECT_TRUE(com8->isEnabled());
  // A file that others may write is not read, also not when the menu opens again.
  std::filesystem::permissions(IniPath(), std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                               std::filesystem::perm_options::add);
  ShowSetupMenu(form);
  EXPECT_FALSE(com8->text().contains(QString::fromStdString(device))) << com8->text().toStdString();
  // The file must be readable by the program's rule again before the next step, or the last check
  // would pass merely because the file was refused.
  std::filesystem::permissions(IniPath(), std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  Ini().WriteString("Ports", "COM8", "");
  ShowSetupMenu(form);
  EXPECT_FALSE(com8->text().contains(QString::fromStdString(device))) << "a removed line goes as well";
}

TEST_F(WindowTest, StoredAddressesAndPort) {
  // The address box has entries 0 to 255, so the stored 300 becomes 255 while 17 is kept as it is.
  Ini().WriteInteger("Common", "Address", 300);
  Ini().WriteInteger("Common", "Address2", 17);
  Ini().WriteInteger("Common", "ComPort", 9);
  TMainForm& form = Start();
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 255);
  EXPECT_EQ(form.AddressBox(1)->currentIndex(), 17);
  EXPECT_EQ(form.AddressBox(0)->count(), 256);
  EXPECT_EQ(form.AddressBox(0)->itemText(0).toStdString(), "Address 0 (All)");
  EXPECT_EQ(form.FormStatusBar()->PanelAt(2).text, QStringLiteral("COM9"));
  // Port 9 appears in the status bar, while the first port entry is the one that is checked.
  EXPECT_TRUE(form.PortActions()[0]->isChecked());
  // A changed box stores both addresses.
  form.AddressBox(1)->setCurrentIndex(4);
  // Changing the second box also writes the first: the stored 300 is replaced by the limited 255.
  EXPECT_EQ(Ini().ReadInteger("Common", "Address2", -1), 4);
  EXPECT_EQ(Ini().ReadInteger("Common", "Address", -1), 255);
}

TEST_F(WindowTest, PortZeroLeavesTheInitialState) {
  Ini().WriteInteger("Common", "ComPort", 0);
  TMainForm& form = Start();
  EXPECT_TRUE(form.PortActions()[0]->isChecked());
  // Starting must not write a port number over the stored 0.
  EXPECT_EQ(Ini().ReadInteger("Common", "ComPort", -1), 0);
}

// ---- library view and enabled states ---------------------------------------------

TEST_F(WindowTest, SwitchingFromADoubleBoardHidesTheSecondGrid) {
  TMainForm& form = Start();
  form.LibraryActions()[4]->trigger();
  EXPECT_TRUE(form.Grid(1)->isVisible());
  // The first document is still empty here, so the second alone makes the board programmable.
  form.Document(1).Add(255, "X");
  EXPECT_TRUE(form.Action("ProgramDevice")->isEnabled());
  form.LibraryActions()[0]->trigger();
  EXPECT_FALSE(form.Grid(1)->isVisible());
  EXPECT_FALSE(form.AddressBox(1)->isVisible());
  EXPECT_FALSE(form.GridSplitter()->handle(1)->isEnabled());
  form.Document(0).Clear();
  // After the switch to a single board the command added to the second document no longer counts.
  EXPECT_FALSE(form.Action("ProgramDevice")->isEnabled());
  EXPECT_FALSE(form.Action("SaveFile")->isEnabled());
}

TEST_F(WindowTest, LibraryViewEnablesTransfersAndSizesTheOperationColumn) {
  TMainForm& form = Start();
  form.LibraryActions()[3]->trigger();
  // Library 3 can set the clock but not read the device; library 0 can read it.
  EXPECT_FALSE(form.Action("ReadDevice")->isEnabled());
  EXPECT_TRUE(form.Action("SyncTime")->isEnabled());
  form.LibraryActions()[0]->trigger();
  EXPECT_TRUE(form.Action("ReadDevice")->isEnabled());
  EXPECT_GE(form.Grid(0)->ColumnWidth(1), 50);
  EXPECT_EQ(form.CommandBox()->count(), static_cast<int>(form.Document(0).CommandNames().size()));
  // The text column takes what is left: a grid 600 wide with an operation column of 150 gives 600
  // - 25 - 150 - 26 = 399.
  EXPECT_EQ(form.Grid(0)->ColumnWidth(2), form.Grid(0)->width() - 25 - form.Grid(0)->ColumnWidth(1) - 26);
}

TEST_F(WindowTest, EditMenuAndPopupMenuMatch) {
  TMainForm& form = Start();
  form.Document(0).Add(255, "AB");
  form.UpdateEditState(0, 0, 0);  // the header row
  EXPECT_FALSE(form.Action("CopyCommand")->isEnabled());
  EXPECT_TRUE(form.Action("Undo")->isEnabled()) << "the added command can be taken back";
  form.UpdateEditState(0, 2, 1);
  EXPECT_TRUE(form.Action("CopyCommand")->isEnabled());
  // Nothing has been copied yet, so there is nothing to paste even with a command row current.
  EXPECT_FALSE(form.Action("PasteCommand")->isEnabled());
  const QList<QAction*> edit = form.EditMenu()->actions();
  const QList<QAction*> popup = form.PopupMenu()->actions();
  // Fatal, because the loop uses the edit menu's size to index the pop-up menu.
  ASSERT_EQ(edit.size(), popup.size());
  for (int i = 0; i < edit.size(); ++i) {
    EXPECT_EQ(edit[i]->text(), popup[i]->text());
    EXPECT_EQ(edit[i]->isEnabled(), popup[i]->isEnabled()) << edit[i]->text().toStdString();
  }
}

// ---- grid ------------------------------------------------------------------------

TEST_F(WindowTest, DelayCellsTakeOnlyDigitsAndMinus) {
  TMainForm& form = Start();
  TStrokeArray& document = form.Document(0);
  document.Add(kDelayCode, "");
  document.Add(47, "");
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(2, 1));
  // The letter is dropped without ending the edit: "1" stays, and the limit for a delay is three
  // characters.
  grid.TypeText("1a");
  EXPECT_EQ(document.GetStoredText(0), "1");
  EXPECT_EQ(grid.EditLimit(), 3);
  ASSERT_TRUE(grid.EditorVisible());
  // The editor leaves a one-pixel border of the cell free on each side: a cell of 100 by 20 holds
  // an editor of 98 by 18.
  EXPECT_EQ(grid.InplaceEditor()->geometry(), grid.CellRect(2, 1).adjusted(1, 1, -1, -1));
  EXPECT_EQ(grid.InplaceEditor()->text(), QStringLiteral("1"));
  ASSERT_TRUE(grid.MoveTo(2, 2));
  // Command 47 takes a leading minus sign.
  grid.TypeText("-5");
  EXPECT_EQ(document.GetStoredText(1), "-5");
}

TEST_F(WindowTest, RunningTextTakes252Characters) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "");
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(2, 1));
  // 260 letters are more than the limit, and the surplus is dropped while the accepted part stays.
  grid.TypeText(QString(260, QLatin1Char('W')));
  EXPECT_EQ(grid.EditLimit(), kMaxRunningText);
  EXPECT_EQ(form.Document(0).GetStoredText(0), std::string(kMaxRunningText, 'W'));
}

TEST_F(WindowTest, TypedCyrillicIsStoredInTheBoardCodePage) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "");
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 1));
  form.Grid(0)->TypeText(QStringLiteral("Да"));
  // One byte for each letter: stored as UTF-8 the two letters would take four bytes.
  EXPECT_EQ(form.Document(0).GetStoredText(0), "\x84\xa0");  // IBM 866
}

TEST_F(WindowTest, CommandWithoutParameterCannotBeEdited) {
  TMainForm& form = Start();
  form.Document(0).Add(5, "");  // Clear screen
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(2, 1));
  // Both ways in are closed: the grid's editing option is off for this row, and an explicit
  // ShowEditor is refused.
  EXPECT_FALSE(grid.EditingOption());
  EXPECT_FALSE(grid.ShowEditor());
}

TEST_F(WindowTest, EmptyDocumentShowsOneRowThatCannotBeEdited) {
  TMainForm& form = Start();
  TsDrawGrid& grid = *form.Grid(0);
  // The header and one blank row, so the row count is commands + 1 except here, where it stays at
  // 2.
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_FALSE(grid.MoveTo(2, 1));
  // Row 1 is drawn but has no command behind it, so dragging it must neither move nor create one.
  DragRow(grid, 1, CellCentre(grid, 1, 1));
  EXPECT_EQ(form.Document(0).Count(), 0);
}

TEST_F(WindowTest, CommandBoxSetsTheCodeOfTheRow) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "HI");
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(1, 1));
  QComboBox& box = *form.CommandBox();
  ASSERT_TRUE(box.isVisible());
  EXPECT_EQ(box.currentText().toStdString(), form.Document(0).NameOfCode(kRunningString));
  const int delay = box.findData(kDelayCode);
  ASSERT_GE(delay, 0);
  box.setCurrentIndex(delay);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the test
  // emits it itself.
  emit box.activated(delay);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(form.Document(0).GetCode(0), kDelayCode);
  // As a delay the text is sent as one second, and the cell says so.
  EXPECT_EQ(form.Document(0).GetStoredText(0), "1");
}

TEST_F(WindowTest, DraggingRowFiveOntoRowTwoMovesTheCommand) {
  TMainForm& form = Start();
  for (const char* text : {"A", "B", "C", "D", "E"}) form.Document(0).Add(kRunningString, text);
  TsDrawGrid& grid = *form.Grid(0);
  // The dragged command takes the target row and the others move down: E goes to row 2, and B, C
  // and D follow it.
  DragRow(grid, 5, CellCentre(grid, 1, 2));
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"A", "E", "B", "C", "D"}));
  // Dropped on the header: nothing moves.
  DragRow(grid, 5, CellCentre(grid, 1, 0));
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"A", "E", "B", "C", "D"}));
}

TEST_F(WindowTest, ADraggedRowShowsWhereItLandsAndNoCommandList) {
  TMainForm& form = Start();
  for (const char* text : {"A", "B", "C", "D"}) form.Document(0).Add(kRunningString, text);
  TsDrawGrid& grid = *form.Grid(0);
  const QPoint start = CellCentre(grid, 1, 4);
  SendMouse(grid, QEvent::MouseButtonPress, start, Qt::LeftButton);
  SendMouse(grid, QEvent::MouseMove, start + QPoint(0, 5), Qt::LeftButton);
  // The press lands on an operation cell, where the box would otherwise appear; a started drag
  // must keep it away.
  EXPECT_FALSE(form.CommandBox()->isVisible());
  SendMouse(grid, QEvent::MouseMove, CellCentre(grid, 1, 2), Qt::LeftButton);
  // The drop position follows the pointer during the drag, before the button is released.
  EXPECT_EQ(grid.DropRow(), 2);
  // Over the header nothing would move: no drop position.
  SendMouse(grid, QEvent::MouseMove, CellCentre(grid, 1, 0), Qt::LeftButton);
  EXPECT_EQ(grid.DropRow(), -1);
  SendMouse(grid, QEvent::MouseMove, CellCentre(grid, 1, 1), Qt::LeftButton);
  SendMouse(grid, QEvent::MouseButtonRelease, CellCentre(grid, 1, 1), Qt::NoButton);
  // The release clears the drop position. D was dropped on row 1, so A, B, C, D becomes D, A, B,
  // C.
  EXPECT_EQ(grid.DropRow(), -1);
  EXPECT_FALSE(form.CommandBox()->isVisible());
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"D", "A", "B", "C"}));
}

TEST_F(WindowTest, DragFromTheFirstGridOverTheSecondIsRefused) {
  Ini().WriteInteger("Common", "LastLibrary", 4);
  TMainForm& form = Start();
  for (const char* text : {"A", "B", "C"}) form.Document(0).Add(kRunningString, text);
  form.Document(1).Add(kRunningString, "Z");
  // Lets the layout of the two grids settle, as the next lines turn their positions into screen
  // coordinates.
  QApplication::processEvents();
  TsDrawGrid& grid1 = *form.Grid(0);
  TsDrawGrid& grid2 = *form.Grid(1);
  // The point lies over the second grid but is expressed in the first grid's coordinates, because
  // a held button keeps sending moves to the widget where the press happened.
  const QPoint overGrid2 = grid1.viewport()->mapFromGlobal(grid2.viewport()->mapToGlobal(CellCentre(grid2, 1, 1)));
  DragRow(grid1, 3, overGrid2);
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Texts(form.Document(1)), (std::vector<std::string>{"Z"}));
}

TEST_F(WindowTest, DragOverTheStatusBarScrollsDown) {
  TMainForm& form = Start();
  // Far more rows than the window can show, so the grid has room to scroll.
  for (int i = 0; i < 200; ++i) form.Document(0).Add(kRunningString, std::to_string(i));
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_EQ(grid.TopRow(), 1);
  const QPoint start = CellCentre(grid, 1, 1);
  // A point inside the status bar, given in the coordinates of the grid that receives the drag.
  const QPoint overBar = grid.viewport()->mapFromGlobal(form.FormStatusBar()->mapToGlobal(QPoint(50, 5)));
  SendMouse(grid, QEvent::MouseButtonPress, start, Qt::LeftButton);
  SendMouse(grid, QEvent::MouseMove, start + QPoint(0, 5), Qt::LeftButton);
  SendMouse(grid, QEvent::MouseMove, overBar, Qt::LeftButton);
  // Another move over the bar scrolls again. Two moves take the top row from 1 to 3, one row for
  // each.
  SendMouse(grid, QEvent::MouseMove, overBar + QPoint(1, 0), Qt::LeftButton);
  EXPECT_EQ(grid.TopRow(), 3);
  SendMouse(grid, QEvent::MouseButtonRelease, overBar, Qt::NoButton);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "0");  // not dropped there
}

// ---- edit command entries ----------------------------------------------------------

TEST_F(WindowTest, CommandEntries) {
  TMainForm& form = Start();
  form.Action("AddCommand")->trigger();  // appends on an empty document
  EXPECT_EQ(form.Document(0).Count(), 1);
  form.Document(0).SetText(0, "ONE");
  form.Document(0).Add(kDelayCode, "2");
  // Row 2 holds the delay, which is copied here and pasted over the running string in row 1.
  ASSERT_TRUE(form.Grid(0)->MoveTo(1, 2));
  form.CopyCurrentCommand();
  EXPECT_TRUE(form.Action("PasteCommand")->isEnabled());
  ASSERT_TRUE(form.Grid(0)->MoveTo(1, 1));
  form.PasteCommand();  // overwrites row 1
  EXPECT_EQ(form.Document(0).Count(), 2);
  EXPECT_EQ(form.Document(0).GetCode(0), kDelayCode);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "2");
  // The new command goes in at the current row and pushes the pasted delay down, so the count
  // grows from 2 to 3.
  form.NewCommandAtPosition();
  EXPECT_EQ(form.Document(0).Count(), 3);
  EXPECT_EQ(form.Document(0).GetCode(0), kRunningString);
  // The new command's row stays current, and deleting it brings the count back to 2.
  form.DeleteCurrentCommand();
  EXPECT_EQ(form.Document(0).Count(), 2);
}

// ---- files -------------------------------------------------------------------------

TEST_F(WindowTest, SaveAsAndReopen) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "HELLO");
  form.Document(0).Add(kDelayCode, "5");
  EXPECT_TRUE(form.Action("SaveFile")->isEnabled());
  EXPECT_FALSE(form.Action("SaveFileAs")->isEnabled());  // no file name yet
  const std::string file = dir_.File("show.$$$");
  Choose(file);
  // Without a file name Save goes through the file dialog, so a name has to be waiting for it.
  form.SaveFileClick();
  EXPECT_EQ(form.FileName(), file);
  // "[*]" is Qt's place for the modified mark. windowTitle() returns it as it was set, whether or
  // not the mark is shown.
  EXPECT_EQ(form.windowTitle().toStdString(), "Banvero - " + file + "[*] - Test");
  EXPECT_FALSE(form.Document(0).Modified());
  EXPECT_FALSE(form.Action("SaveFile")->isEnabled());
  EXPECT_EQ(Ini().ReadString("Common", "LastFolder", ""), dir_.Path().string());
  // The save cleared the modified mark, so a new file can be started without a question.
  form.NewFileClick();
  EXPECT_EQ(form.Document(0).Count(), 0);
  EXPECT_EQ(form.FileName(), "");
  Choose(file);
  form.OpenFileClick();
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"HELLO", "5"}));
  // An opened file becomes the first history entry, both in the settings and in the menu.
  EXPECT_EQ(Ini().ReadString("History", "Item0", ""), file);
  EXPECT_EQ(ShownCount(), 0);
  ASSERT_TRUE(form.HistoryActions()[0]->isVisible());
  EXPECT_EQ(form.HistoryActions()[0]->text().toStdString(), file);
}

TEST_F(WindowTest, SaveAsWithoutExtensionAddsTheDefaultOne) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "X");
  Choose(dir_.File("plain"));
  form.SaveFileAsClick();
  EXPECT_EQ(form.FileName(), dir_.File("plain.$$$"));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("plain.$$$")));
}

// The extension is added after the dialog, so the dialog never asked about
// that file: the window asks, and No keeps the file byte for byte and goes
// back to the dialog with the full name.
TEST_F(WindowTest, SaveAsWithoutExtensionAsksBeforeReplacingTheFileItNames) {
  TMainForm& form = Start();
  // The length is given because the data contains zero bytes; a plain literal would end at the
  // first of them.
  const std::string other = dir_.Write("shop.$$$", std::string("\x00\x01\x00\x01Z", 5));
  const std::string before = ReadBytes(other);
  std::vector<std::string> asked;
  std::vector<bool> answers{false, true};
  // Takes the place of the question to the user: it records the file asked about and hands out the
  // answers in order, first No and then Yes.
  form.ConfirmReplaceFile = [&](const std::string& file) {
    asked.push_back(file);
    const bool yes = answers.front();
    answers.erase(answers.begin());
    return yes;
  };
  form.Document(0).Add(kRunningString, "NEW");

  Choose(dir_.File("shop"));
  Choose("");  // back in the dialog after No: Cancel
  EXPECT_FALSE(form.SaveFileAsClick());
  EXPECT_EQ(asked, std::vector<std::string>{other});
  // Compared byte by byte, since a rewritten file could still load without an error.
  EXPECT_EQ(ReadBytes(other), before);
  EXPECT_EQ(form.FileName(), "");

  Choose(dir_.File("shop"));
  EXPECT_TRUE(form.SaveFileAsClick());
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(form.FileName(), other);
  EXPECT_NE(ReadBytes(other), before);
}

TEST_F(WindowTest, LoadErrorsEmptyTheDocumentsWithTheirMessages) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "KEEP");
  // Without this the unsaved command would bring up the save question before the file is opened.
  form.Document(0).ClearModified();
  const std::string bad = dir_.Write("bad.$$$", std::string("\x00\x06\x00\x00", 4));  // 6 is no command of library 0
  Choose(bad);
  form.OpenFileClick();
  EXPECT_TRUE(Shown(4));
  // A failed load does not restore what was there: "KEEP" is gone, there is no file name, and the
  // file does not enter the history.
  EXPECT_EQ(form.Document(0).Count(), 0);
  EXPECT_EQ(form.FileName(), "");
  EXPECT_EQ(Ini().ReadString("History", "Item0", ""), "");
  form.OpenFile(dir_.File("missing.$$$"));
  EXPECT_TRUE(Shown(3));
}

TEST_F(WindowTest, SavePromptBeforeOpeningCanCancel) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "MINE");
  const std::string other = WriteStringFile(dir_.File("other.$$$"), 0, {{255, "OTHER"}});
  // Answers are queued before the click, because the message takes its answer while the click is
  // still being handled.
  presenter_.Answer(kMessageCancel);
  Choose(other);
  form.OpenFileClick();
  EXPECT_TRUE(Shown(5));
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"MINE"}));
  // Cancel leaves the open early, and the busy lock must be released on that way out too.
  EXPECT_FALSE(form.Busy());
}

TEST_F(WindowTest, OpeningADoubleBoardPairFromAnotherLibraryAsksOnce) {
  const std::string main = WriteStringFile(dir_.File("pair.$$$"), 4, {{255, "TOP"}});
  WriteStringFile(dir_.File("pair.$$1"), 4, {{255, "BOTTOM"}});
  TMainForm& form = Start();
  ASSERT_EQ(form.Library(), 0);
  // One answer is queued because one question is expected for the two files.
  presenter_.Answer(kMessageOk);
  form.OpenFile(main);
  // One question for the pair: the companion file is of the library just chosen.
  EXPECT_EQ(ShownCount(), 1);
  EXPECT_TRUE(Shown(16, LibraryName(4)));
  EXPECT_EQ(form.Library(), 4);
  EXPECT_TRUE(form.Grid(1)->isVisible());
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"TOP"}));
  EXPECT_EQ(Texts(form.Document(1)), (std::vector<std::string>{"BOTTOM"}));
}

TEST_F(WindowTest, RefusingTheLibrarySwitchKeepsTheLibrary) {
  const std::string file = WriteStringFile(dir_.File("two.$$$"), 2, {{255, "X"}});
  TMainForm& form = Start();
  presenter_.Answer(kMessageCancel);
  form.OpenFile(file);
  EXPECT_TRUE(Shown(16, LibraryName(2)));
  // After the refusal the window stays on library 0, where it started.
  EXPECT_EQ(form.Library(), 0);
}

TEST_F(WindowTest, FileOfAnotherLibraryOnTheCommandLineSwitchesWithoutAsking) {
  // Unlike a file opened later, one given at the start changes the library without message 16.
  const std::string file = WriteStringFile(dir_.File("nine.$$$"), 9, {{255, "X"}});
  TMainForm& form = Start({file});
  EXPECT_EQ(form.Library(), 9);
  EXPECT_EQ(ShownCount(), 0);
}

TEST_F(WindowTest, SavingADoubleBoardWritesTheCompanionFile) {
  Ini().WriteInteger("Common", "LastLibrary", 5);
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "UP");
  form.Document(1).Add(kRunningString, "DOWN");
  Choose(dir_.File("double.$$$"));
  // One save writes both files. Reading "DOWN" back into the second document shows that the
  // companion was written and found.
  form.SaveFileClick();
  form.NewFileClick();
  form.OpenFile(dir_.File("double.$$$"));
  EXPECT_EQ(Texts(form.Document(1)), (std::vector<std::string>{"DOWN"}));
  EXPECT_EQ(ShownCount(), 0);
}

TEST_F(WindowTest, OversizedDocumentAsksTwiceWhenSavingANewFile) {
  TMainForm& form = Start();
  // 20 texts of 250 characters are 5000 bytes before the commands' own bytes, well above 3996.
  for (int i = 0; i < 20; ++i) form.Document(0).Add(kRunningString, std::string(250, 'A'));
  ASSERT_GT(form.Document(0).EncodedSize(0), 3996);
  // Saving a new file asks twice, so two answers are queued; the file is written once both are Ok.
  presenter_.Answer(kMessageOk);
  presenter_.Answer(kMessageOk);
  Choose(dir_.File("big.$$$"));
  form.SaveFileClick();
  EXPECT_EQ(ShownCount(), 2);
  EXPECT_TRUE(Shown(13));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("big.$$$")));
  // Cancel stops the save.
  presenter_.Answer(kMessageCancel);
  form.Document(0).Add(kRunningString, "MORE");
  // The file has a name by now, so no choice is queued. Cancel must leave the document marked as
  // modified.
  form.SaveFileClick();
  EXPECT_TRUE(form.Document(0).Modified());
}

TEST_F(WindowTest, SaveErrorIsReportedAndTheOldFileSurvives) {
  TMainForm& form = Start();
  const std::string file = WriteStringFile(dir_.File("keep.$$$"), 0, {{255, "OLD"}});
  form.OpenFile(file);
  form.Document(0).Add(kRunningString, "NEW");
  // The file itself stays writable; what is taken away is the right to create or replace files in
  // its folder, which the save depends on.
  std::filesystem::permissions(dir_.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  form.SaveFileClick();
  // Restored before the checks, so that a failed one does not leave a folder whose files cannot be
  // removed.
  std::filesystem::permissions(dir_.Path(), std::filesystem::perms::owner_all);
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_TRUE(Shown(6));
    EXPECT_TRUE(form.Document(0).Modified());
    TStrokeArray reread;
    reread.SetLibrary(0);
    ASSERT_EQ(reread.LoadFromFile(0, file), 0);
    // Still the single old command: the failed save neither cut the file short nor added "NEW".
    EXPECT_EQ(reread.Count(), 1);
  }
}

TEST_F(WindowTest, MergeOfAFileWithTheWorkFilesNameAsks) {
  std::filesystem::create_directory(dir_.File("other"));
  const std::string work = WriteStringFile(dir_.File("same.$$$"), 0, {{255, "W"}});
  // Same name in another folder and in other letter case; the question must come even so.
  const std::string other = WriteStringFile(dir_.File("other/SAME.$$$"), 0, {{255, "M"}});
  TMainForm& form = Start();
  form.OpenFile(work);
  presenter_.Answer(kMessageNo);
  Choose(other);
  form.MergeFileClick();
  EXPECT_TRUE(Shown(8));
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"W"}));
  presenter_.Answer(kMessageYes);
  Choose(other);
  form.MergeFileClick();
  // The merged commands are appended after those already there.
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"W", "M"}));
  EXPECT_EQ(Ini().ReadString("History", "Item0", ""), other);
}

TEST_F(WindowTest, HistoryItemOpensItsFileAndAMissingOneDoesNothing) {
  const std::string a = WriteStringFile(dir_.File("a.$$$"), 0, {{255, "A"}});
  const std::string b = WriteStringFile(dir_.File("b.$$$"), 0, {{255, "B"}});
  TMainForm& form = Start();
  form.OpenFile(a);
  form.OpenFile(b);
  // The latest file comes first: after opening a and then b, a is at index 1.
  EXPECT_EQ(form.HistoryActions()[1]->text().toStdString(), a);
  form.HistoryItemClick(QString::fromStdString(a));
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"A"}));
  // Opening a from the history moves it to the front, which puts b at index 1.
  EXPECT_EQ(form.HistoryActions()[0]->text().toStdString(), a);
  std::filesystem::remove(b);
  form.HistoryItemClick(QString::fromStdString(b));
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"A"}));
  EXPECT_EQ(form.HistoryActions()[1]->text().toStdString(), b);  // stays in the history
}

TEST_F(WindowTest, HistoryItemOfAFileWithAnAmpersandReopensIt) {
  const std::string file = WriteStringFile(dir_.File("R&D.$$$"), 0, {{255, "RD"}});
  const std::string other = WriteStringFile(dir_.File("other.$$$"), 0, {{255, "O"}});
  TMainForm& form = Start();
  form.OpenFile(file);
  form.OpenFile(other);
  QAction* item = form.HistoryActions()[1];
  EXPECT_EQ(item->text().toStdString(), dir_.File("R&&D.$$$"));  // shown with its "&", not as a mark
  // The file must be opened by its real name: the text shown, with its doubled "&", names no file.
  item->trigger();
  EXPECT_EQ(form.FileName(), file);
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"RD"}));
}

TEST_F(WindowTest, MissingCompanionOnTheCommandLineOpensNothing) {
  // Just the main file exists, but the command line names the companion. The main file beside it
  // is not opened instead.
  WriteStringFile(dir_.File("pair.$$$"), 0, {{255, "MAIN"}});
  TMainForm& form = Start({dir_.File("pair.$$1")});
  EXPECT_EQ(form.FileName(), "");
  EXPECT_EQ(form.Document(0).Count(), 0);
}

TEST_F(WindowTest, DroppingOneFileOpensItAndTwoFilesAreRefused) {
  const std::string a = WriteStringFile(dir_.File("a.$$$"), 0, {{255, "A"}});
  const std::string b = WriteStringFile(dir_.File("b.$$$"), 0, {{255, "B"}});
  TMainForm& form = Start();
  Drop(form, {a});
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"A"}));
  EXPECT_EQ(form.FileName(), a);
  Drop(form, {a, b});
  EXPECT_TRUE(Shown(11));
  // Two files are refused together: the first of them is not opened either.
  EXPECT_EQ(form.FileName(), a);
  // Nothing is taken while the window is busy.
  form.EnterBusyLock();
  Drop(form, {b});
  form.LeaveBusyLock(true);
  EXPECT_EQ(form.FileName(), a);
}

// ---- status bar and busy lock ------------------------------------------------------

TEST_F(WindowTest, StatusMessageEndsAtTheNextClockTick) {
  TMainForm& form = Start();
  form.ShowStatusMessage("done", true);
  EXPECT_TRUE(form.StatusMessageShown());
  EXPECT_TRUE(form.ClockTimer()->isActive());
  EXPECT_EQ(form.ClockTimer()->interval(), 950);
  // The next tick comes 950 ms later (allow for a busy machine).
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.StatusMessageShown(); }, 5000));
}

TEST_F(WindowTest, BusyLockDisablesTheToolBarAndTheClock) {
  TMainForm& form = Start();
  form.EnterBusyLock();
  EXPECT_TRUE(form.Busy());
  // The clock stops while the lock is held, and LeaveBusyLock(true) starts it again.
  EXPECT_FALSE(form.ClockTimer()->isActive());
  form.LeaveBusyLock(true);
  EXPECT_FALSE(form.Busy());
  EXPECT_TRUE(form.ClockTimer()->isActive());
}

TEST_F(WindowTest, ProgressPanelIsWideOnlyDuringATransfer) {
  TMainForm& form = Start();
  EXPECT_EQ(form.FormStatusBar()->PanelAt(3).width, 1);
  form.ProgressStart();
  EXPECT_EQ(form.FormStatusBar()->PanelAt(3).width, 200);
  EXPECT_EQ(form.ProgressBar()->Progress(), 0);
  // Ending a transfer narrows the panel again but leaves the progress at 100, even though no step
  // was reported in between.
  form.ProgressEnd();
  EXPECT_EQ(form.FormStatusBar()->PanelAt(3).width, 1);
  EXPECT_EQ(form.ProgressBar()->Progress(), 100);
}

// ---- hand-over -----------------------------------------------------------------------

TEST_F(WindowTest, RemoteCommandsRunWithoutMessages) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "OLD");
  // The unsaved "OLD" is dropped without a save question, as nobody may be there to answer one.
  form.HandOver("@clear\r\n");
  EXPECT_EQ(form.Document(0).Count(), 0);
  form.HandOver("@addr1`5\r\n");
  // The command counts address boxes from 1, so "addr1" is box 0 here. The backquote separates the
  // command from its value.
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 5);
  EXPECT_EQ(Ini().ReadInteger("Common", "Address", -1), 5);
  form.HandOver("@addr1`300\r\n");  // beyond the box: nothing happens
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 5);
  form.HandOver("@text1`20`HELLO\r\n");
  ASSERT_EQ(form.Document(0).Count(), 1);
  // The first field after the command is the code and the second the text, so this line adds
  // command 20 with "HELLO".
  EXPECT_EQ(form.Document(0).GetCode(0), 20);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "HELLO");
  // Text handed over this way does not count as a change by the user, so closing would not ask
  // about it.
  EXPECT_FALSE(form.Document(0).Modified());
  EXPECT_EQ(ShownCount(), 0);  // even though no board answered
  EXPECT_FALSE(form.Busy());
}

TEST_F(WindowTest, OneWordFileHandOverOpensWithoutPrompt) {
  const std::string file = WriteStringFile(dir_.File("given.$$$"), 0, {{255, "GIVEN"}});
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "UNSAVED");
  form.HandOver(file + "\r\n");
  EXPECT_EQ(Texts(form.Document(0)), (std::vector<std::string>{"GIVEN"}));
  EXPECT_EQ(ShownCount(), 0);
  // With a library index the save prompt comes first and the library switches.
  form.Document(0).Add(kRunningString, "AGAIN");
  presenter_.Answer(kMessageNo);
  form.HandOver(file + " 6\r\n");
  EXPECT_TRUE(Shown(5));
  // No drops both changes: were the file added to the old content, the count would be higher than
  // 1.
  EXPECT_EQ(form.Document(0).Count(), 1);
}

// ---- closing -----------------------------------------------------------------------

TEST_F(WindowTest, ClosingStoresTheGeometry) {
  TMainForm& form = Start();
  form.resize(700, 500);
  form.move(30, 40);
  // Delivers the resize and move events before the window closes and stores its geometry.
  QApplication::processEvents();
  EXPECT_TRUE(form.close());
  // Opened after the close, so it reads what the closing window wrote.
  TsIni ini = Ini();
  EXPECT_EQ(ini.ReadInteger("Common", "FormWidth", 0), 700);
  EXPECT_EQ(ini.ReadInteger("Common", "FormHeight", 0), 500);
  EXPECT_EQ(ini.ReadInteger("Common", "LeftPosition", 0), 30);
  EXPECT_EQ(ini.ReadInteger("Common", "TopPosition", 0), 40);
  // Window states are stored as numbers: 0 is normal, 1 minimised and 2 maximised.
  EXPECT_EQ(ini.ReadInteger("Common", "FormState", -1), 0);
  EXPECT_FALSE(form.Ready());
}

TEST_F(WindowTest, ClosingMaximisedStoresTheStateAndTheNormalBounds) {
  TMainForm& form = Start();
  // This size must come back from the settings, not the size of the maximised window.
  form.resize(650, 450);
  QApplication::processEvents();
  form.showMaximized();
  QApplication::processEvents();
  EXPECT_TRUE(form.close());
  TsIni ini = Ini();
  EXPECT_EQ(ini.ReadInteger("Common", "FormState", -1), 2);
  EXPECT_EQ(ini.ReadInteger("Common", "FormWidth", 0), 650);
  EXPECT_EQ(ini.ReadInteger("Common", "FormHeight", 0), 450);
}

TEST_F(WindowTest, StoredMinimisedStateStartsMinimised) {
  Ini().WriteInteger("Common", "FormState", 1);
  TMainForm& form = Start();
  EXPECT_TRUE(form.windowState() & Qt::WindowMinimized);
}

TEST_F(WindowTest, ClosingAModifiedDocumentAsksAndCancelKeepsTheWindow) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "WORK");
  presenter_.Answer(kMessageCancel);
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(Shown(5));
  // A refused close must leave the window fully usable, not half shut down.
  EXPECT_TRUE(form.Ready());
  // A modified but empty document closes without asking.
  form.Document(0).Clear();
  form.Document(0).Add(kRunningString, "X");
  form.Document(0).Delete(0);
  // Forgets the messages shown so far, so that the count below covers the second close alone.
  presenter_.Forget();
  EXPECT_TRUE(form.close());
  EXPECT_EQ(ShownCount(), 0);
}

// ---- interface language ---------------------------------------------------------------

class LanguageTest : public WindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    // The language stays set after the window is gone, so later tests would otherwise run in
    // Russian.
    UseLanguage(std::string(BANVERO_PROGRAM_DIR) + "/", "en");
  }
};

TEST_F(LanguageTest, ChoosingRussianTranslatesMenusAddressesAndCommandNames) {
  TMainFormOptions options;
  // The options are filled in here and not through Start, because the window must look for
  // catalogues where they were built.
  options.settingsFile = IniPath();
  options.programFolder = std::string(BANVERO_PROGRAM_DIR) + "/";  // where the catalogues are built
  form_ = std::make_unique<TMainForm>(options);
  TMainForm& form = *form_;
  form.AddressBox(0)->setCurrentIndex(7);
  const QString englishRunning = form.CommandBox()->itemText(form.CommandBox()->findData(kRunningString));
  form.Action("Russian")->trigger();
  EXPECT_EQ(Ini().ReadInteger("Common", "Lang", -1), 1);
  EXPECT_TRUE(form.Action("Russian")->isChecked());
  EXPECT_EQ(form.Action("Language")->text().toStdString(), Tr("Language"));
  // If the catalogue were missing, Tr would hand back the English word and the comparison before
  // this one would still hold.
  EXPECT_NE(Tr("Language"), "Language");
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 7);  // the selection survives the refill
  EXPECT_EQ(form.AddressBox(0)->itemText(7).toStdString(), Tr("Address") + " 7");
  const QString russianRunning = form.CommandBox()->itemText(form.CommandBox()->findData(kRunningString));
  EXPECT_NE(russianRunning, englishRunning);
  // The box and the document must give the same translated name, since both are refilled on the
  // switch.
  EXPECT_EQ(russianRunning.toStdString(), form.Document(0).NameOfCode(kRunningString));
}

TEST_F(LanguageTest, StoredLanguageIsAppliedAtStart) {
  Ini().WriteInteger("Common", "Lang", 1);
  TMainFormOptions options;
  options.settingsFile = IniPath();
  options.programFolder = std::string(BANVERO_PROGRAM_DIR) + "/";
  form_ = std::make_unique<TMainForm>(options);
  EXPECT_TRUE(form_->Action("Russian")->isChecked());
  // The second document gets the language too, although its grid need not be in view.
  EXPECT_EQ(form_->Document(1).Language(), 1);
  EXPECT_NE(form_->Action("Language")->text(), QStringLiteral("Language"));
}

TEST_F(WindowTest, TypingIntoACellAndReturnEndsTheEdit) {
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "HELLO");
  form.Document(0).Add(kDelayCode, "");
  TsDrawGrid& grid = *form.Grid(0);
  QApplication::setActiveWindow(&form);
  // A real click on the text cell makes row 2 current, so keys sent to the grid belong to the
  // delay.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 2, 2));
  ASSERT_EQ(grid.Row(), 2);
  // Keys sent to the grid while its editor is open go on to the editor; one
  // the editor does not take (Shift alone) comes back to the grid and ends there.
  QTest::keyClicks(&grid, "3");
  QTest::keyClick(&grid, Qt::Key_Shift);
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Shift);
  QTest::keyClicks(&grid, "x");
  ASSERT_TRUE(grid.EditorVisible());
  // The delay refused "x", and the lone Shift presses neither closed the editor nor changed its
  // text.
  EXPECT_EQ(grid.InplaceEditor()->text(), QStringLiteral("3"));
  EXPECT_EQ(form.Document(0).GetStoredText(1), "3");
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
  EXPECT_FALSE(grid.EditorVisible());
  EXPECT_EQ(form.Document(0).GetStoredText(1), "3");
  // Up from the editor ends the edit and moves to the row above.
  QTest::keyClick(&grid, Qt::Key_F2);
  // F2 reopens the editor on the current cell, which is still row 2.
  ASSERT_TRUE(grid.EditorVisible());
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Up);
  EXPECT_FALSE(grid.EditorVisible());
  EXPECT_EQ(grid.Row(), 1);
}

TEST_F(WindowTest, GridFontChoiceIsKeptAtEightPointsAndStored) {
  TMainForm& form = Start();
  QFont seenPreset;
  // The dialog is modal: answer it from the event loop with a large bold font.
  QTimer::singleShot(0, [&] {
    // trigger() does not return until the dialog is closed, so this runs inside the dialog's own
    // event loop, where it is the active modal window.
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seenPreset = dialog->currentFont();
    QFont big = dialog->currentFont();
    // A size the grid does not accept: the dialog started at 8 points, and the size must stay
    // there while the underline is taken over.
    big.setPointSize(20);
    big.setUnderline(true);
    dialog->setCurrentFont(big);
    dialog->accept();
  });
  form.Action("FontMainTable")->trigger();
  EXPECT_EQ(seenPreset.pointSize(), 8);
  EXPECT_EQ(Ini().ReadInteger("Fonts", "GridFontStyle", -1), 4) << "underlined";
  EXPECT_EQ(Ini().ReadInteger("Fonts", "GridFontCharSet", -1), 204);
  EXPECT_FALSE(Ini().ReadString("Fonts", "GridFontName", "").empty());

  form.Document(0).Add(kDelayCode, "");
  TsDrawGrid& grid = *form.Grid(0);
  ASSERT_TRUE(grid.MoveTo(2, 1));
  grid.TypeText("5");
  ASSERT_TRUE(grid.EditorVisible());
  // The cell editor uses the grid's font, so the fixed size and the chosen style must both be seen
  // in it.
  EXPECT_EQ(grid.InplaceEditor()->font().pointSize(), 8);
  EXPECT_TRUE(grid.InplaceEditor()->font().underline());
}
