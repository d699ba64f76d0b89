#pragma once
// The command grid as an accessible table: the grid paints its cells by
// hand, so a screen reader learns its rows and cells only from here. Rows
// are the commands (the header row is the columns' description), read live
// from the grid's document.
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include "editor/AccessibleLeaf.h"

namespace banvero {

class TsDrawGrid;

class TAccessibleGrid : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TAccessibleGrid(TsDrawGrid* grid);
  ~TAccessibleGrid() override;

  void* interface_cast(QAccessible::InterfaceType type) override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  // The current cell, while the grid has the keyboard.
  QAccessibleInterface* focusChild() const override;

  // QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int column) const override;
  QString rowDescription(int row) const override;
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override;
  int columnCount() const override;
  int rowCount() const override;
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override;
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

  TsDrawGrid* Grid() const;

 private:
  // Cells are registered once per position and live as long as the table.
  mutable QHash<int, QAccessible::Id> cells_;
};

// One cell: row and column of the table (row 0 is the first command). Its
// name is what the cell shows; its description says where it is and what
// its row holds, which a reader speaks when the cell becomes current.
class TAccessibleGridCell : public TAccessibleLeaf, public QAccessibleTableCellInterface {
 public:
  TAccessibleGridCell(TsDrawGrid* grid, int row, int column);

  bool isValid() const override;
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text type) const override;
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // QAccessibleTableCellInterface
  bool isSelected() const override;
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  // "Row 2 of 5, column Text; <command>: <text>".
  QString Where() const;

  QPointer<TsDrawGrid> grid_;
  int row_;
  int column_;
};

}  // namespace banvero
