#pragma once
// The symbol picker's grid as an accessible table: the grid paints the
// board's glyphs, so a screen reader learns the symbols only from here. Each
// cell is one code, named by the character it stands for, with its code as
// the description.
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include "editor/AccessibleLeaf.h"

namespace banvero {

class TSelectGrid;

class TAccessibleSymbolGrid : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TAccessibleSymbolGrid(TSelectGrid* grid);
  ~TAccessibleSymbolGrid() override;

  void* interface_cast(QAccessible::InterfaceType type) override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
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
  int columnCount() const override;
  int rowCount() const override;
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

  TSelectGrid* Grid() const;

 private:
  mutable QHash<int, QAccessible::Id> cells_;
};

class TAccessibleSymbolCell : public TAccessibleLeaf, public QAccessibleTableCellInterface {
 public:
  TAccessibleSymbolCell(TSelectGrid* grid, int row, int column);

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
  int Code() const;

  QPointer<TSelectGrid> grid_;
  int row_;
  int column_;
};

}  // namespace banvero
