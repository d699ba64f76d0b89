/*
 * Gives hand-painted grids a shared accessible table in which cells are numbered row by row.
 * Derived classes supply the row count, the test for a cell, the cell object and the current
 * position, and the rest is built on these. Cells are made only in cellAt(), which keeps their ids
 * by number, so child(), focusChild() and selectedCells() hand out the same object for the same
 * place.
 */
#include "editor/AccessibleTable.h"

#include <QWidget>
#include <QWindow>
#include <utility>

namespace banvero {

// ---- the table -------------------------------------------------------------------

TAccessibleTable::TAccessibleTable(QWidget* grid, int columns)
    : QAccessibleWidget(grid, QAccessible::Table), columns_(columns) {}

TAccessibleTable::~TAccessibleTable() {
  // cellAt() registered these cells, so the table is also the one to have Qt delete them.
  for (const QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
}

void* TAccessibleTable::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

int TAccessibleTable::childCount() const { return rowCount() * columns_; }

QAccessibleInterface* TAccessibleTable::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  // With three columns, index 7 is row 2, column 1; indexOfChild() does the reverse, 2 * 3 + 1.
  return cellAt(index / columns_, index % columns_);
}

// The parent is compared by its widget, not by interface pointer. A cell whose place no longer
// exists gives -1 although its object may still be registered.
int TAccessibleTable::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr || child->role() != QAccessible::Cell || child->parent() == nullptr ||
      child->parent()->object() != object())
    return -1;
  auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
  if (cell == nullptr || !HasCell(cell->rowIndex(), cell->columnIndex())) return -1;
  return cell->rowIndex() * columns_ + cell->columnIndex();
}

QAccessibleInterface* TAccessibleTable::focusChild() const {
  if (!widget()->hasFocus()) return nullptr;
  int row = 0;
  int column = 0;
  CurrentCell(row, column);
  return cellAt(row, column);
}

QAccessibleInterface* TAccessibleTable::cellAt(int row, int column) const {
  if (!HasCell(row, column)) return nullptr;
  // The key doesn't depend on the row count, so stored cells keep their places as rows come and
  // go. HasCell() has to run first, or a cell of a removed row would be handed out from the store.
  const int key = row * columns_ + column;
  if (const auto found = cells_.constFind(key); found != cells_.constEnd()) {
    return QAccessible::accessibleInterface(found.value());
  }
  QAccessibleInterface* cell = NewCell(row, column);
  cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
  return cell;
}

// The current cell is the whole selection, at most one cell, and unlike focusChild() it is
// reported without keyboard focus too.
QList<QAccessibleInterface*> TAccessibleTable::selectedCells() const {
  int row = 0;
  int column = 0;
  CurrentCell(row, column);
  QAccessibleInterface* cell = cellAt(row, column);
  return cell != nullptr ? QList<QAccessibleInterface*>{cell} : QList<QAccessibleInterface*>{};
}

// ---- one cell ----------------------------------------------------------------------

TAccessibleTableCell::TAccessibleTableCell(QWidget* grid, int row, int column)
    : row_(row), column_(column), grid_(grid) {}

QWindow* TAccessibleTableCell::window() const {
  return grid_ != nullptr ? grid_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TAccessibleTableCell::parent() const { return QAccessible::queryAccessibleInterface(grid_); }

void* TAccessibleTableCell::interface_cast(QAccessible::InterfaceType type) {
  // tableCellInterface() goes through this cast, so without it indexOfChild() would find no row or
  // column and return -1.
  if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
  return nullptr;
}

}  // namespace banvero
