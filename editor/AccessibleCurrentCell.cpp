/*
 * Walks from the widget to its accessible table and on to the cell, then sends one or two events
 * about that cell; a null at any step ends the walk with nothing sent.
 */
#include "editor/AccessibleCurrentCell.h"

#include <QAccessible>
#include <QWidget>

namespace banvero {

void NotifyCurrentCell(QWidget* table, int row, int column) {
  if (table == nullptr || !QAccessible::isActive()) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(table);
  QAccessibleTableInterface* cells = iface != nullptr ? iface->tableInterface() : nullptr;
  QAccessibleInterface* cell = cells != nullptr ? cells->cellAt(row, column) : nullptr;
  if (cell == nullptr) return;
  QAccessibleEvent moved(table, QAccessible::ActiveDescendantChanged);
  // The event names the table as its source, so the cell can only be given as a child index.
  moved.setChild(iface->indexOfChild(cell));
  QAccessible::updateAccessibility(&moved);
  if (!table->hasFocus()) return;
  QAccessibleEvent focus(cell, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

}  // namespace banvero
