#include "editor/AccessibleSymbolGrid.h"

#include <QWidget>
#include <QWindow>
#include <utility>

#include "editor/SelectUnit.h"
#include "editor/model/SymbolPicker.h"

namespace banvero {

// ---- the table -------------------------------------------------------------------

TAccessibleSymbolGrid::TAccessibleSymbolGrid(TSelectGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

TAccessibleSymbolGrid::~TAccessibleSymbolGrid() {
  for (const QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
}

TSelectGrid* TAccessibleSymbolGrid::Grid() const { return static_cast<TSelectGrid*>(widget()); }

void* TAccessibleSymbolGrid::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

int TAccessibleSymbolGrid::rowCount() const { return Grid()->Layout().rows; }
int TAccessibleSymbolGrid::columnCount() const { return kPickerColumns; }
int TAccessibleSymbolGrid::childCount() const { return rowCount() * kPickerColumns; }

QAccessibleInterface* TAccessibleSymbolGrid::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return cellAt(index / kPickerColumns, index % kPickerColumns);
}

int TAccessibleSymbolGrid::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr || child->role() != QAccessible::Cell || child->parent() == nullptr ||
      child->parent()->object() != object())
    return -1;
  auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
  return cell != nullptr ? cell->rowIndex() * kPickerColumns + cell->columnIndex() : -1;
}

QAccessibleInterface* TAccessibleSymbolGrid::childAt(int x, int y) const {
  int row = 0;
  int column = 0;
  if (!Grid()->CellAt(Grid()->mapFromGlobal(QPoint(x, y)), row, column)) return nullptr;
  return cellAt(row, column);
}

QAccessibleInterface* TAccessibleSymbolGrid::focusChild() const {
  return Grid()->hasFocus() ? cellAt(Grid()->Row(), Grid()->Col()) : nullptr;
}

QAccessibleInterface* TAccessibleSymbolGrid::cellAt(int row, int column) const {
  if (PickerCellCode(Grid()->Layout(), row, column) < 0) return nullptr;
  const int key = row * kPickerColumns + column;
  if (const auto found = cells_.constFind(key); found != cells_.constEnd()) {
    return QAccessible::accessibleInterface(found.value());
  }
  auto* cell = new TAccessibleSymbolCell(Grid(), row, column);
  cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
  return cell;
}

// The current cell is the selection, as the grid paints it.
QList<QAccessibleInterface*> TAccessibleSymbolGrid::selectedCells() const {
  QAccessibleInterface* cell = cellAt(Grid()->Row(), Grid()->Col());
  return cell != nullptr ? QList<QAccessibleInterface*>{cell} : QList<QAccessibleInterface*>{};
}

// ---- one cell ----------------------------------------------------------------------

TAccessibleSymbolCell::TAccessibleSymbolCell(TSelectGrid* grid, int row, int column)
    : grid_(grid), row_(row), column_(column) {}

int TAccessibleSymbolCell::Code() const {
  return grid_ != nullptr ? PickerCellCode(grid_->Layout(), row_, column_) : -1;
}

bool TAccessibleSymbolCell::isValid() const { return Code() >= 0; }

QWindow* TAccessibleSymbolCell::window() const {
  return grid_ != nullptr ? grid_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TAccessibleSymbolCell::parent() const { return QAccessible::queryAccessibleInterface(grid_); }

QString TAccessibleSymbolCell::text(QAccessible::Text type) const {
  if (!isValid()) return {};
  switch (type) {
    case QAccessible::Name: return grid_->SymbolName(Code());
    case QAccessible::Description: return QString::fromStdString(SymbolCodeStatus(Code()));
    case QAccessible::Value: return QString::number(Code());
    default: return {};
  }
}

QRect TAccessibleSymbolCell::rect() const {
  if (!isValid()) return {};
  const QRect cell = grid_->CellRect(row_, column_);
  return QRect(grid_->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::State TAccessibleSymbolCell::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  state.selectable = true;
  state.focusable = true;
  state.readOnly = true;
  state.selected = isSelected();
  state.focused = state.selected && grid_->hasFocus();
  return state;
}

void* TAccessibleSymbolCell::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
  return nullptr;
}

bool TAccessibleSymbolCell::isSelected() const {
  return isValid() && grid_->Row() == row_ && grid_->Col() == column_;
}

}  // namespace banvero
