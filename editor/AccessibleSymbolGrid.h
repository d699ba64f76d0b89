#pragma once
// The symbol picker's grid as an accessible table: the grid paints the
// board's glyphs, so a screen reader learns the symbols only from here. Each
// cell is one code, named by the character it stands for, with its code as
// the description.
#include "editor/AccessibleTable.h"

namespace banvero {

class TSelectGrid;

class TAccessibleSymbolGrid : public TAccessibleTable {
 public:
  explicit TAccessibleSymbolGrid(TSelectGrid* grid);

  QAccessibleInterface* childAt(int x, int y) const override;
  int rowCount() const override;

  TSelectGrid* Grid() const;

 protected:
  bool HasCell(int row, int column) const override;
  QAccessibleInterface* NewCell(int row, int column) const override;
  void CurrentCell(int& row, int& column) const override;
};

class TAccessibleSymbolCell : public TAccessibleTableCell {
 public:
  TAccessibleSymbolCell(TSelectGrid* grid, int row, int column);

  bool isValid() const override;
  QString text(QAccessible::Text type) const override;
  QRect rect() const override;
  QAccessible::State state() const override;

  // QAccessibleTableCellInterface
  bool isSelected() const override;

 private:
  TSelectGrid* Grid() const;
  int Code() const;
};

}  // namespace banvero
