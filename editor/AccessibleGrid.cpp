/*
 * Maps a grid widget whose row 0 is a header onto an accessible table whose row 0 is the first
 * command, so each crossing between the two adds or subtracts one. The table answers questions of
 * size, selection and position from the widget and its document, and makes cell objects through
 * NewCell. A cell keeps its row and column and reads the document when asked, so it has to pass
 * isValid() first: the document may have shrunk or gone since the cell was made.
 */
#include "editor/AccessibleGrid.h"

#include <QWidget>

#include "core/CodePage.h"
#include "core/StrokeArray.h"
#include "core/Translation.h"
#include "editor/model/TransferReport.h"
#include "editor/sGrids.h"

namespace banvero {

namespace {

constexpr int kColumns = 3;

// The table and its cells both count through here, so a grid without a document is an empty table
// and not a null access.
int CommandCount(const TsDrawGrid* grid) {
  return grid != nullptr && grid->Document() != nullptr ? grid->Document()->Count() : 0;
}

}  // namespace

// ---- the table -------------------------------------------------------------------

TAccessibleGrid::TAccessibleGrid(TsDrawGrid* grid) : TAccessibleTable(grid, kColumns) {}

// The constructor takes nothing but a TsDrawGrid, which is what makes this static_cast valid.
TsDrawGrid* TAccessibleGrid::Grid() const { return static_cast<TsDrawGrid*>(widget()); }

int TAccessibleGrid::rowCount() const { return CommandCount(Grid()); }

bool TAccessibleGrid::HasCell(int row, int column) const {
  return row >= 0 && row < rowCount() && column >= 0 && column < kColumns;
}

QAccessibleInterface* TAccessibleGrid::NewCell(int row, int column) const {
  return new TAccessibleGridCell(Grid(), row, column);
}

// The grid counts its header as row 0.
void TAccessibleGrid::CurrentCell(int& row, int& column) const {
  // With the header current this gives -1, which HasCell turns down, so no cell is reported as
  // focused or selected.
  row = Grid()->Row() - 1;
  column = Grid()->Col();
}

QAccessibleInterface* TAccessibleGrid::childAt(int x, int y) const {
  TsDrawGrid* grid = Grid();
  int column = 0;
  int row = 0;
  const QPoint local = grid->viewport()->mapFromGlobal(QPoint(x, y));
  // Grid row 0 is the header and has no cell object; grid row 3 is looked up as table row 2.
  if (!grid->CellAt(local, column, row) || row < 1 || row > rowCount()) return nullptr;
  return cellAt(row - 1, column);
}

QString TAccessibleGrid::columnDescription(int column) const {
  switch (column) {
    case 0: return QString::fromStdString(Tr("Number"));
    case 1: return QString::fromStdString(Tr("Operation"));
    case 2: return QString::fromStdString(Tr("Text"));
    default: return {};
  }
}

QString TAccessibleGrid::rowDescription(int row) const {
  return row >= 0 && row < rowCount() ? QString::number(row + 1) : QString();
}

int TAccessibleGrid::selectedRowCount() const { return selectedRows().size(); }

// The grid's current row stands for the selection, so the list holds one row or none. The count
// and isRowSelected() are both taken from it.
QList<int> TAccessibleGrid::selectedRows() const {
  const int row = Grid()->Row() - 1;
  return row >= 0 && row < rowCount() ? QList<int>{row} : QList<int>{};
}

bool TAccessibleGrid::isRowSelected(int row) const { return selectedRows().contains(row); }

// Selecting a row moves the grid's current cell there and keeps its column: table row 0 goes to
// grid row 1. The result is what MoveTo reports.
bool TAccessibleGrid::selectRow(int row) {
  if (row < 0 || row >= rowCount()) return false;
  return Grid()->MoveTo(Grid()->Col(), row + 1);
}

// ---- one cell ----------------------------------------------------------------------

TAccessibleGridCell::TAccessibleGridCell(TsDrawGrid* grid, int row, int column)
    : TAccessibleTableCell(grid, row, column) {}

TsDrawGrid* TAccessibleGridCell::Grid() const { return static_cast<TsDrawGrid*>(GridWidget()); }

// The count is read live: a cell made for row_ 4 turns invalid once the document holds only four
// commands.
bool TAccessibleGridCell::isValid() const { return Grid() != nullptr && row_ < CommandCount(Grid()); }

QString TAccessibleGridCell::text(QAccessible::Text type) const {
  if (!isValid()) return {};
  // Where() reads the document without a check of its own, so the validity test above has to come
  // first.
  if (type == QAccessible::Description) return Where();
  if (type != QAccessible::Name && type != QAccessible::Value) return {};
  const TStrokeArray& document = *Grid()->Document();
  switch (column_) {
    case 0: return QString::number(row_ + 1);
    case 1: return QString::fromStdString(document.NameOfCode(document.GetCode(row_)));
    case 2: return QString::fromStdString(Win1251ToUtf8(document.GetText(row_)));
    default: return {};
  }
}

QString TAccessibleGridCell::Where() const {
  const TStrokeArray& document = *Grid()->Document();
  std::string text = Win1251ToUtf8(document.GetText(row_));
  if (text.empty()) text = Tr("no text");
  QAccessibleInterface* table = parent();
  // The column's name is asked of the parent table, so the cell speaks the same header that the
  // table reports; without a table it stays empty.
  QAccessibleTableInterface* columns = table != nullptr ? table->tableInterface() : nullptr;
  const std::string column = columns != nullptr ? columns->columnDescription(column_).toStdString() : std::string();
  return QString::fromStdString(FillPlaceholders(Tr("Row %1 of %2, column %3; %4: %5"),
                                                 {std::to_string(row_ + 1), std::to_string(document.Count()), column,
                                                  document.NameOfCode(document.GetCode(row_)), text}));
}

QRect TAccessibleGridCell::rect() const {
  if (!isValid()) return {};
  const QRect cell = Grid()->CellRect(column_, row_ + 1);
  // An empty rectangle is passed on as it is, in step with state(), which takes it to mean that
  // the cell is invisible.
  if (cell.isEmpty()) return {};
  return QRect(Grid()->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::State TAccessibleGridCell::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  // Column 0 holds the row number and can be neither selected nor focused; only the text in column
  // 2 counts as editable.
  state.selectable = column_ > 0;
  state.focusable = column_ > 0;
  state.readOnly = column_ != 2;
  state.editable = column_ == 2;
  state.selected = isSelected();
  state.focused = state.selected && Grid()->hasFocus();
  state.invisible = Grid()->CellRect(column_, row_ + 1).isEmpty();
  return state;
}

// Row and column must both match the grid's current cell, so this is narrower than the table's
// isRowSelected(), which looks at the row alone.
bool TAccessibleGridCell::isSelected() const {
  return isValid() && Grid()->Row() == row_ + 1 && Grid()->Col() == column_;
}

}  // namespace banvero
