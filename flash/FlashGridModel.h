#pragma once
// The five columns of the file grid, read from the window's logic: row 0 is
// the bold header, column 0 the row numbers; every text is centred.
#include <QAbstractTableModel>

namespace banvero {

class TFlashController;

class TFlashGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TFlashGridModel(const TFlashController& controller, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The list changed: rebuild all rows.
  void Reload();

 private:
  const TFlashController& controller_;
};

}  // namespace banvero
