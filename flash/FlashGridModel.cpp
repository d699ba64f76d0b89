/*
 * Shows the controller's file list to a Qt view as a flat table without keeping a copy of the
 * rows: counts, texts and damage marks are fetched when the view asks, so Reload must follow a
 * change of the list.
 */
#include "flash/FlashGridModel.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>

#include "flash/FlashController.h"

namespace banvero {

TFlashGridModel::TFlashGridModel(const TFlashController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {}

int TFlashGridModel::rowCount(const QModelIndex& parent) const {
  // Cells have no children; without the zero, the whole table would appear again beneath each
  // cell.
  return parent.isValid() ? 0 : controller_.RowCount();
}

int TFlashGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant TFlashGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const bool fixed = index.row() == 0 || index.column() == 0;
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(controller_.CellText(index.row(), index.column()));
    case Qt::TextAlignmentRole:
      return static_cast<int>(Qt::AlignCenter);
    case Qt::FontRole:
      if (index.row() == 0) {
        QFont font = QApplication::font();
        font.setBold(true);
        return font;
      }
      return {};
    case Qt::BackgroundRole:
      // Tested first, so FileDamaged is asked only about file rows, which start at 1.
      if (fixed) return QApplication::palette().button();
      // A file whose data no longer matches its CRC.
      if (controller_.FileDamaged(index.row())) return QColor(255, 200, 200);
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags TFlashGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // The header row and the number column are fixed: never selected.
  if (index.row() == 0 || index.column() == 0) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// A full reset also makes attached views drop their selection, so a chosen row must be chosen
// again.
void TFlashGridModel::Reload() {
  beginResetModel();
  endResetModel();
}

}  // namespace banvero
