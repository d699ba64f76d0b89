// What a screen reader learns of the window through QAccessible: the
// hand-painted grids as tables of their commands, the status panels by name,
// and a name for every control of the main window and its dialogs.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTest>
#include <functional>
#include <set>

#include "WindowFixture.h"
#include "core/CodePage.h"
#include "core/CommandCatalogue.h"
#include "core/Translation.h"
#include "editor/AccessibleStatusBar.h"
#include "editor/model/TransferReport.h"
#include "editor/sGrids.h"
#include "editor/sStatusBar.h"
#include "shell/InterfaceLanguage.h"

using namespace banvero;
using namespace banvero::test;

namespace {

QAccessibleInterface* Accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

std::string Name(QAccessibleInterface* iface) {
  return iface != nullptr ? iface->text(QAccessible::Name).toStdString() : "<none>";
}

// What names a control for a screen reader: the label it is the buddy of
// (how a combo box is named on Linux), else its own name.
std::string LabelOrName(QAccessibleInterface* iface) {
  if (iface == nullptr) return "<none>";
  const auto labels = iface->relations(QAccessible::Label);
  return labels.isEmpty() ? Name(iface) : Name(labels.front().first);
}

// Controls a user works with: each must be named for a screen reader.
bool IsControl(QWidget* widget) {
  if (!widget->isVisibleTo(widget->window()) || widget->inherits("QScrollBar")) return false;
  return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
         qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
         qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
         qobject_cast<TsDrawGrid*>(widget) || qobject_cast<TsStatusBar*>(widget) ||
         widget->focusPolicy() != Qt::NoFocus;
}

std::vector<std::string> UnnamedControls(QWidget& window) {
  std::vector<std::string> unnamed;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() != &window || !IsControl(widget)) continue;  // popups are windows of their own
    if (widget->parentWidget() != nullptr && qobject_cast<QAbstractItemView*>(widget->parentWidget()->parentWidget()))
      continue;  // the viewport of a list, named by the list
    QAccessibleInterface* iface = Accessible(widget);
    // A combo box's own name is its current entry: it needs a label.
    const bool labelled = iface != nullptr && !iface->relations(QAccessible::Label).isEmpty();
    if (iface == nullptr || (qobject_cast<QComboBox*>(widget) && !labelled) ||
        QString::fromStdString(LabelOrName(iface)).trimmed().isEmpty())
      unnamed.push_back(std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString());
  }
  return unnamed;
}

// Runs the check on the modal window the action opens, then closes it.
std::vector<std::string> UnnamedInModal(QAction* action) {
  std::vector<std::string> unnamed{"<no window>"};
  QTimer::singleShot(0, [&unnamed] {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) return;
    unnamed = UnnamedControls(*window);
    unnamed.push_back(window->objectName().toStdString());  // which one it was
    QTest::keyClick(window, Qt::Key_Escape);
  });
  action->trigger();
  return unnamed;
}

class AccessibilityTest : public WindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    UseLanguage(std::string(BANVERO_PROGRAM_DIR) + "/", "en");
  }
  // The window active and the grid with the keyboard, as a user has it.
  void FocusGrid(TMainForm& form) {
    QApplication::setActiveWindow(&form);
    form.Grid(0)->setFocus();
    QApplication::processEvents();
  }
  TMainForm& StartWithCommands() {
    TMainForm& form = Start();
    form.SelectLibrary(0);
    form.Document(0).Add(kRunningString, "SALE");
    form.Document(0).Add(kRunningString, "");
    form.Document(0).SetText(1, Utf8ToWin1251("Скидки"));  // typed as the grid's editor does
    form.Document(0).Add(kRunningString, "");
    QApplication::processEvents();
    return form;
  }
};

}  // namespace

TEST_F(AccessibilityTest, GridIsATableOfItsCommands) {
  TMainForm& form = StartWithCommands();
  QAccessibleInterface* grid = Accessible(form.Grid(0));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->role(), QAccessible::Table);
  EXPECT_EQ(Name(grid), "Commands");
  QAccessibleTableInterface* table = grid->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->columnCount(), 3);
  EXPECT_EQ(table->columnDescription(1).toStdString(), "Operation");
  EXPECT_EQ(table->columnDescription(2).toStdString(), "Text");

  const std::string running = form.Document(0).NameOfCode(kRunningString);
  struct Cell {
    int row;
    int column;
    std::string text;
  };
  const Cell cells[] = {{0, 0, "1"}, {0, 1, running}, {0, 2, "SALE"}, {1, 2, "Скидки"}, {2, 0, "3"}, {2, 2, ""}};
  for (const Cell& c : cells) {
    QAccessibleInterface* cell = table->cellAt(c.row, c.column);
    ASSERT_NE(cell, nullptr) << c.row << "," << c.column;
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(Name(cell), c.text) << c.row << "," << c.column;
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), c.row);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), c.column);
    // The children are the cells, row by row, and each finds itself.
    EXPECT_EQ(grid->child(c.row * 3 + c.column), cell);
    EXPECT_EQ(grid->indexOfChild(cell), c.row * 3 + c.column);
    EXPECT_EQ(cell->parent(), grid);
  }
  EXPECT_EQ(grid->childCount(), 9);
  EXPECT_EQ(table->cellAt(3, 0), nullptr);
  EXPECT_EQ(table->cellAt(0, 3), nullptr);
}

TEST_F(AccessibilityTest, CurrentCellIsTheSelectionAndFollowsTheDocument) {
  TMainForm& form = StartWithCommands();
  TsDrawGrid* grid = form.Grid(0);
  QAccessibleTableInterface* table = Accessible(grid)->tableInterface();
  ASSERT_TRUE(grid->MoveTo(2, 2));
  ASSERT_EQ(table->selectedCellCount(), 1);
  QAccessibleInterface* current = table->selectedCells().front();
  EXPECT_EQ(current, table->cellAt(1, 2));
  EXPECT_TRUE(current->state().selected);
  EXPECT_FALSE(table->cellAt(0, 2)->state().selected);
  EXPECT_EQ(table->selectedRows(), QList<int>{1});

  // Selecting a row through the table moves the grid's current cell.
  EXPECT_TRUE(table->selectRow(2));
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_FALSE(table->selectRow(3));

  // A deleted command takes its row away; the texts are read anew.
  QAccessibleInterface* last = table->cellAt(2, 0);
  form.Document(0).Delete(0);
  QApplication::processEvents();
  EXPECT_EQ(table->rowCount(), 2);
  EXPECT_FALSE(last->isValid());
  EXPECT_EQ(Name(table->cellAt(0, 2)), "Скидки");
}

TEST_F(AccessibilityTest, StatusPanelsHaveNamesAndShowTheirText) {
  TMainForm& form = StartWithCommands();
  QAccessibleInterface* bar = Accessible(form.FormStatusBar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::StatusBar);
  ASSERT_EQ(bar->childCount(), form.FormStatusBar()->PanelCount() + 1);  // the panels, then the announcement
  std::set<std::string> names;
  for (int i = 0; i < form.FormStatusBar()->PanelCount(); ++i) {
    QAccessibleInterface* panel = bar->child(i);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(Name(panel).empty()) << i;
    names.insert(Name(panel));
    EXPECT_EQ(bar->indexOfChild(panel), i);
    EXPECT_EQ(panel->parent(), bar);
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(form.FormStatusBar()->PanelCount()));
  EXPECT_EQ(bar->child(1)->text(QAccessible::Value), form.FormStatusBar()->PanelAt(1).text);

  // The painted status message is readable too.
  form.ShowStatusMessage("/dev/ttyUSB0: the port is in use by another program", false);
  EXPECT_EQ(bar->child(4)->text(QAccessible::Value).toStdString(),
            "/dev/ttyUSB0: the port is in use by another program");
}

TEST_F(AccessibilityTest, EveryControlOfTheWindowAndItsDialogsHasAName) {
  TMainForm& form = StartWithCommands();
  form.SelectLibrary(4);  // the second address box and grid show
  QApplication::processEvents();
  // The walk reaches the controls that matter most.
  for (QWidget* control : std::initializer_list<QWidget*>{form.AddressBox(0), form.AddressBox(1), form.Grid(0),
                                                          form.Grid(1), form.FormStatusBar()})
    EXPECT_TRUE(IsControl(control)) << control->objectName().toStdString();
  EXPECT_EQ(UnnamedControls(form), std::vector<std::string>{});
  EXPECT_EQ(UnnamedInModal(form.Action("About")), std::vector<std::string>{"AboutBox"});
  EXPECT_EQ(UnnamedInModal(form.Action("LibraryInfo")), std::vector<std::string>{"InfoForm"});
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 1));
  ASSERT_TRUE(form.Grid(0)->ShowEditor());
  EXPECT_EQ(UnnamedControls(form), std::vector<std::string>{});  // with the in-place editor
  EXPECT_EQ(UnnamedInModal(form.Action("InsertSymbol")), std::vector<std::string>{"SelectForm"});
}

TEST_F(AccessibilityTest, NamesFollowTheInterfaceLanguage) {
  TMainFormOptions options;
  options.settingsFile = IniPath();
  options.programFolder = std::string(BANVERO_PROGRAM_DIR) + "/";
  options.systemName = "Test";
  form_ = std::make_unique<TMainForm>(options);
  form_->Action("Russian")->trigger();
  EXPECT_EQ(LabelOrName(Accessible(form_->AddressBox(0))), "Адрес устройства");
  EXPECT_EQ(LabelOrName(Accessible(form_->AddressBox(1))), "Адрес второго табло");
  EXPECT_EQ(Name(Accessible(form_->Grid(0))), "Команды");
  EXPECT_EQ(Name(Accessible(form_->FormStatusBar())->child(1)), "Часы");
  EXPECT_EQ(Accessible(form_->Grid(0))->tableInterface()->columnDescription(1).toStdString(), "Операция");
}

// The platform sends a reader the focused cell as the keys move it (the X
// session test hears that); here, what the reader then asks of it.
TEST_F(AccessibilityTest, TheFocusedCellSaysItsRowCommandAndTextAsTheKeysMoveIt) {
  TMainForm& form = StartWithCommands();
  TsDrawGrid* grid = form.Grid(0);
  FocusGrid(form);
  ASSERT_TRUE(grid->hasFocus());
  QAccessibleInterface* table = Accessible(grid);
  const std::string running = form.Document(0).NameOfCode(kRunningString);
  struct Move {
    Qt::Key key;
    std::string name;
    std::string description;
  };
  // The grid starts on the first row's operation; Right goes to its text.
  const Move moves[] = {
      {Qt::Key_Down, running, "Row 2 of 3, column Operation; " + running + ": Скидки"},
      {Qt::Key_End, running, "Row 3 of 3, column Operation; " + running + ": no text"},
      {Qt::Key_Home, running, "Row 1 of 3, column Operation; " + running + ": SALE"},
      {Qt::Key_Right, "SALE", "Row 1 of 3, column Text; " + running + ": SALE"},
  };
  for (const Move& move : moves) {
    QTest::keyClick(grid, move.key);
    QAccessibleInterface* focused = table->focusChild();
    ASSERT_NE(focused, nullptr) << move.description;
    EXPECT_EQ(Name(focused), move.name);
    EXPECT_EQ(focused->text(QAccessible::Description).toStdString(), move.description);
    EXPECT_TRUE(focused->state().focused);
    EXPECT_EQ(table->indexOfChild(focused), (grid->Row() - 1) * 3 + grid->Col());
  }
  // Without the keyboard no cell is focused, though one stays current.
  form.AddressBox(0)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(table->focusChild(), nullptr);
  EXPECT_FALSE(table->tableInterface()->selectedCells().front()->state().focused);
}

TEST_F(AccessibilityTest, TheDescriptionFollowsTheInterfaceLanguage) {
  TMainFormOptions options;
  options.settingsFile = IniPath();
  options.programFolder = std::string(BANVERO_PROGRAM_DIR) + "/";  // where the catalogues are
  options.systemName = "Test";
  form_ = std::make_unique<TMainForm>(options);
  form_->SelectLibrary(0);
  form_->Document(0).Add(kRunningString, "");
  form_->Action("Russian")->trigger();
  QAccessibleInterface* cell = Accessible(form_->Grid(0))->tableInterface()->cellAt(0, 2);
  ASSERT_NE(cell, nullptr);
  const std::string running = form_->Document(0).NameOfCode(kRunningString);
  EXPECT_EQ(cell->text(QAccessible::Description).toStdString(),
            "Строка 1 из 1, столбец Текст; " + running + ": без текста");
}

TEST_F(AccessibilityTest, AnAnnouncementShowsWithItsTextAsName) {
  TMainForm& form = StartWithCommands();
  QAccessibleInterface* bar = Accessible(form.FormStatusBar());
  QAccessibleInterface* announcement = bar->child(form.FormStatusBar()->PanelCount());
  ASSERT_NE(announcement, nullptr);
  EXPECT_EQ(announcement->role(), QAccessible::Notification);
  EXPECT_EQ(bar->indexOfChild(announcement), form.FormStatusBar()->PanelCount());
  EXPECT_EQ(announcement->parent(), bar);
  EXPECT_TRUE(announcement->state().invisible);  // nothing said yet
  const QString said = QStringLiteral("COM1 (/dev/ttyUSB0) could not be opened: /dev/ttyUSB0: no such serial port");
  Announce(form.FormStatusBar(), said);
  EXPECT_EQ(announcement->text(QAccessible::Name), said);
  EXPECT_FALSE(announcement->state().invisible);
  EXPECT_EQ(announcement->rect(), QRect(form.FormStatusBar()->mapToGlobal(form.FormStatusBar()->PanelRect(4).topLeft()),
                                        form.FormStatusBar()->PanelRect(4).size()));
  // An empty text says nothing and keeps the last one.
  Announce(form.FormStatusBar(), QString());
  EXPECT_EQ(announcement->text(QAccessible::Name), said);
}
