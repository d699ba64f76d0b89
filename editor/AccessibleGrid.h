#pragma once
// The command grid as an accessible table: the grid paints its cells by
// hand, so a screen reader learns its rows and cells only from here. Rows
// are the commands (the header row is the columns' description), read live
// from the grid's document.
#include "editor/AccessibleTable.h"

namespace banvero {

class TsDrawGrid;

class TAccessibleGrid : public TAccessibleTable {
 public:
  explicit TAccessibleGrid(TsDrawGrid* grid);

  QAccessibleInterface* childAt(int x, int y) const override;

  // QAccessibleTableInterface
  QString columnDescription(int column) const override;
  QString rowDescription(int row) const override;
  int selectedRowCount() const override;
  int rowCount() const override;
  QList<int> selectedRows() const override;
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;

  TsDrawGrid* Grid() const;

 protected:
  bool HasCell(int row, int column) const override;
  QAccessibleInterface* NewCell(int row, int column) const override;
  void CurrentCell(int& row, int& column) const override;
};

// One cell: row and column of the table (row 0 is the first command). Its
// name is what the cell shows; its description says where it is and what
// its row holds, which a reader speaks when the cell becomes current.
class TAccessibleGridCell : public TAccessibleTableCell {
 public:
  TAccessibleGridCell(TsDrawGrid* grid, int row, int column);

  bool isValid() const override;
  QString text(QAccessible::Text type) const override;
  QRect rect() const override;
  QAccessible::State state() const override;

  // QAccessibleTableCellInterface
  bool isSelected() const override;

 private:
  TsDrawGrid* Grid() const;
  // "Row 2 of 5, column Text; <command>: <text>".
  QString Where() const;
};

}  // namespace banvero
