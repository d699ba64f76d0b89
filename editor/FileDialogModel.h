#pragma once
// The file dialog in the interface language. Qt's file model formats sizes
// and dates with the system's locale (the environment's, often "C"), so in a
// Russian or Georgian window they stayed English; this proxy formats them with
// the default locale, which follows the interface language.
#include <QIdentityProxyModel>

class QFileDialog;

namespace banvero {

class TLocalFileModel : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // The columns of Qt's file model: name, size, type, date modified.
  static constexpr int kSizeColumn = 1;
  static constexpr int kDateColumn = 3;
  QVariant data(const QModelIndex& index, int role) const override;
};

// Qt's own file dialog gets the proxy above, and a side panel wide enough for
// its longest place name once it shows.
void PrepareFileDialog(QFileDialog& dialog);

}  // namespace banvero
