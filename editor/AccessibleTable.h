#pragma once
// A hand-painted grid as a screen reader's table: cells are made on first
// use and kept for the table's life, and the grid's current cell is both the
// selection and, while the grid has the keyboard, the focused child. A grid
// says which cells exist, how to make one and where its current cell is.
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include "editor/AccessibleLeaf.h"

namespace banvero {

class TAccessibleTable : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  TAccessibleTable(QWidget* grid, int columns);
  ~TAccessibleTable() override;

  void* interface_cast(QAccessible::InterfaceType type) override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* focusChild() const override;

  // QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int) const override { return {}; }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return columns_; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 protected:
  virtual bool HasCell(int row, int column) const = 0;
  virtual QAccessibleInterface* NewCell(int row, int column) const = 0;
  // The grid's current cell in the table's rows and columns.
  virtual void CurrentCell(int& row, int& column) const = 0;

 private:
  int columns_;
  mutable QHash<int, QAccessible::Id> cells_;
};

// One cell of such a table: where it is, and the table as its parent.
class TAccessibleTableCell : public TAccessibleLeaf, public QAccessibleTableCellInterface {
 public:
  TAccessibleTableCell(QWidget* grid, int row, int column);

  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessible::Role role() const override { return QAccessible::Cell; }
  void* interface_cast(QAccessible::InterfaceType type) override;

  // QAccessibleTableCellInterface
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 protected:
  QWidget* GridWidget() const { return grid_; }
  int row_;
  int column_;

 private:
  QPointer<QWidget> grid_;
};

}  // namespace banvero
