#include "editor/AccessibleGrid.h"

#include <QWidget>
#include <QWindow>
#include <utility>

#include "core/CodePage.h"
#include "core/StrokeArray.h"
#include "core/Translation.h"
#include "editor/model/TransferReport.h"
#include "editor/sGrids.h"

namespace banvero {

namespace {

constexpr int kColumns = 3;

int CommandCount(const TsDrawGrid* grid) {
  return grid != nullptr && grid->Document() != nullptr ? grid->Document()->Count() : 0;
}

}  // namespace

// ---- the table -------------------------------------------------------------------

TAccessibleGrid::TAccessibleGrid(TsDrawGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

TAccessibleGrid::~TAccessibleGrid() {
  for (const QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
}

TsDrawGrid* TAccessibleGrid::Grid() const { return static_cast<TsDrawGrid*>(widget()); }

void* TAccessibleGrid::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

int TAccessibleGrid::rowCount() const { return CommandCount(Grid()); }
int TAccessibleGrid::columnCount() const { return kColumns; }

int TAccessibleGrid::childCount() const { return rowCount() * kColumns; }

QAccessibleInterface* TAccessibleGrid::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return cellAt(index / kColumns, index % kColumns);
}

int TAccessibleGrid::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr || child->role() != QAccessible::Cell || child->parent() == nullptr ||
      child->parent()->object() != object())
    return -1;
  auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
  if (cell == nullptr || cell->rowIndex() >= rowCount()) return -1;
  return cell->rowIndex() * kColumns + cell->columnIndex();
}

QAccessibleInterface* TAccessibleGrid::childAt(int x, int y) const {
  TsDrawGrid* grid = Grid();
  int column = 0;
  int row = 0;
  const QPoint local = grid->viewport()->mapFromGlobal(QPoint(x, y));
  if (!grid->CellAt(local, column, row) || row < 1 || row > rowCount()) return nullptr;
  return cellAt(row - 1, column);
}

QAccessibleInterface* TAccessibleGrid::focusChild() const {
  const TsDrawGrid* grid = Grid();
  if (!grid->hasFocus()) return nullptr;
  return cellAt(grid->Row() - 1, grid->Col());
}

QAccessibleInterface* TAccessibleGrid::cellAt(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns) return nullptr;
  const int key = row * kColumns + column;
  if (const auto found = cells_.constFind(key); found != cells_.constEnd()) {
    return QAccessible::accessibleInterface(found.value());
  }
  auto* cell = new TAccessibleGridCell(Grid(), row, column);
  cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
  return cell;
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

// The current cell is the selection, as the grid paints it.
int TAccessibleGrid::selectedCellCount() const { return selectedCells().size(); }

QList<QAccessibleInterface*> TAccessibleGrid::selectedCells() const {
  const TsDrawGrid* grid = Grid();
  QAccessibleInterface* cell = cellAt(grid->Row() - 1, grid->Col());
  return cell != nullptr ? QList<QAccessibleInterface*>{cell} : QList<QAccessibleInterface*>{};
}

int TAccessibleGrid::selectedRowCount() const { return selectedRows().size(); }

QList<int> TAccessibleGrid::selectedRows() const {
  const int row = Grid()->Row() - 1;
  return row >= 0 && row < rowCount() ? QList<int>{row} : QList<int>{};
}

bool TAccessibleGrid::isRowSelected(int row) const { return selectedRows().contains(row); }

bool TAccessibleGrid::selectRow(int row) {
  if (row < 0 || row >= rowCount()) return false;
  return Grid()->MoveTo(Grid()->Col(), row + 1);
}

// ---- one cell ----------------------------------------------------------------------

TAccessibleGridCell::TAccessibleGridCell(TsDrawGrid* grid, int row, int column)
    : grid_(grid), row_(row), column_(column) {}

bool TAccessibleGridCell::isValid() const { return grid_ != nullptr && row_ < CommandCount(grid_); }

QWindow* TAccessibleGridCell::window() const {
  return grid_ != nullptr ? grid_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TAccessibleGridCell::parent() const { return QAccessible::queryAccessibleInterface(grid_); }

QString TAccessibleGridCell::text(QAccessible::Text type) const {
  if (!isValid()) return {};
  if (type == QAccessible::Description) return Where();
  if (type != QAccessible::Name && type != QAccessible::Value) return {};
  const TStrokeArray& document = *grid_->Document();
  switch (column_) {
    case 0: return QString::number(row_ + 1);
    case 1: return QString::fromStdString(document.NameOfCode(document.GetCode(row_)));
    case 2: return QString::fromStdString(Win1251ToUtf8(document.GetText(row_)));
    default: return {};
  }
}

QString TAccessibleGridCell::Where() const {
  const TStrokeArray& document = *grid_->Document();
  std::string text = Win1251ToUtf8(document.GetText(row_));
  if (text.empty()) text = Tr("no text");
  QAccessibleInterface* table = parent();
  QAccessibleTableInterface* columns = table != nullptr ? table->tableInterface() : nullptr;
  const std::string column = columns != nullptr ? columns->columnDescription(column_).toStdString() : std::string();
  return QString::fromStdString(FillPlaceholders(Tr("Row %1 of %2, column %3; %4: %5"),
                                                 {std::to_string(row_ + 1), std::to_string(document.Count()), column,
                                                  document.NameOfCode(document.GetCode(row_)), text}));
}

QRect TAccessibleGridCell::rect() const {
  if (!isValid()) return {};
  const QRect cell = grid_->CellRect(column_, row_ + 1);
  if (cell.isEmpty()) return {};
  return QRect(grid_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::State TAccessibleGridCell::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  state.selectable = column_ > 0;
  state.focusable = column_ > 0;
  state.readOnly = column_ != 2;
  state.editable = column_ == 2;
  state.selected = isSelected();
  state.focused = state.selected && grid_->hasFocus();
  state.invisible = grid_->CellRect(column_, row_ + 1).isEmpty();
  return state;
}

void* TAccessibleGridCell::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
  return nullptr;
}

bool TAccessibleGridCell::isSelected() const {
  return isValid() && grid_->Row() == row_ + 1 && grid_->Col() == column_;
}

}  // namespace banvero
