/*
 * Presents the picker's grid as a table in which a cell exists just where PickerCellCode gives a
 * code of zero or more. The table and its cells both ask that function with the grid's present
 * layout, so a new layout changes which cells are valid without rebuilding them. Rows and columns
 * are the same in the widget and the table, with no header to allow for.
 */
#include "editor/AccessibleSymbolGrid.h"

#include <QWidget>

#include "editor/SelectUnit.h"
#include "editor/model/SymbolPicker.h"

namespace banvero {

// ---- the table -------------------------------------------------------------------

TAccessibleSymbolGrid::TAccessibleSymbolGrid(TSelectGrid* grid) : TAccessibleTable(grid, kPickerColumns) {}

TSelectGrid* TAccessibleSymbolGrid::Grid() const { return static_cast<TSelectGrid*>(widget()); }

int TAccessibleSymbolGrid::rowCount() const { return Grid()->Layout().rows; }

// A place without a symbol is refused here, so cellAt() makes no object for it. childCount() still
// counts that place, and child() returns null there.
bool TAccessibleSymbolGrid::HasCell(int row, int column) const {
  return PickerCellCode(Grid()->Layout(), row, column) >= 0;
}

QAccessibleInterface* TAccessibleSymbolGrid::NewCell(int row, int column) const {
  return new TAccessibleSymbolCell(Grid(), row, column);
}

void TAccessibleSymbolGrid::CurrentCell(int& row, int& column) const {
  row = Grid()->Row();
  column = Grid()->Col();
}

QAccessibleInterface* TAccessibleSymbolGrid::childAt(int x, int y) const {
  int row = 0;
  int column = 0;
  // This CellAt fills the row before the column, the reverse of the command grid's, so the
  // arguments can't be carried over from there.
  if (!Grid()->CellAt(Grid()->mapFromGlobal(QPoint(x, y)), row, column)) return nullptr;
  return cellAt(row, column);
}

// ---- one cell ----------------------------------------------------------------------

TAccessibleSymbolCell::TAccessibleSymbolCell(TSelectGrid* grid, int row, int column)
    : TAccessibleTableCell(grid, row, column) {}

TSelectGrid* TAccessibleSymbolCell::Grid() const { return static_cast<TSelectGrid*>(GridWidget()); }

// A lost grid and a place without a symbol both end in a negative code, which leaves isValid()
// with a single test.
int TAccessibleSymbolCell::Code() const {
  return Grid() != nullptr ? PickerCellCode(Grid()->Layout(), row_, column_) : -1;
}

bool TAccessibleSymbolCell::isValid() const { return Code() >= 0; }

QString TAccessibleSymbolCell::text(QAccessible::Text type) const {
  if (!isValid()) return {};
  // The code is worked out again for each request, so a cell object that is kept across a layout
  // change describes the symbol now at its place.
  switch (type) {
    case QAccessible::Name: return Grid()->SymbolName(Code());
    case QAccessible::Description: return QString::fromStdString(SymbolCodeStatus(Code()));
    case QAccessible::Value: return QString::number(Code());
    default: return {};
  }
}

QRect TAccessibleSymbolCell::rect() const {
  if (!isValid()) return {};
  const QRect cell = Grid()->CellRect(row_, column_);
  return QRect(Grid()->mapToGlobal(cell.topLeft()), cell.size());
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
  // A cell stays selected while the keyboard is elsewhere, but it is focused only while the grid
  // has the keyboard.
  state.focused = state.selected && Grid()->hasFocus();
  return state;
}

bool TAccessibleSymbolCell::isSelected() const {
  return isValid() && Grid()->Row() == row_ && Grid()->Col() == column_;
}

}  // namespace banvero
