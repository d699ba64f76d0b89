#include "editor/FileDialogModel.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QSplitter>
#include <QTimer>
#include <algorithm>

namespace banvero {

QVariant TLocalFileModel::data(const QModelIndex& index, int role) const {
  const bool formatted = index.column() == kSizeColumn || index.column() == kDateColumn;
  auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
  if (role != Qt::DisplayRole || !formatted || files == nullptr) return QIdentityProxyModel::data(index, role);
  // The model gathers file details in the background; the file itself is
  // asked so a row never shows an empty size while it does.
  const QFileInfo info(files->filePath(mapToSource(index)));
  if (!info.exists()) return QIdentityProxyModel::data(index, role);
  if (index.column() == kSizeColumn) {
    // Folders show no size, as in Qt's own model.
    if (info.isDir()) return QIdentityProxyModel::data(index, role);
    return QLocale().formattedDataSize(info.size());
  }
  return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
}

namespace {

// Room for the side panel's frame, icons and scroll bar beside its longest text.
constexpr int kSidePanelExtra = 48;

// The side panel as wide as its longest entry: translated place names are
// longer than the English ones the dialog's layout was made for.
void WidenSidePanel(QFileDialog& dialog) {
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  auto* panel = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
  if (splitter == nullptr || panel == nullptr || splitter->count() < 2) return;
  const int wanted = panel->sizeHintForColumn(0) + panel->iconSize().width() + kSidePanelExtra;
  // Never more than a third of the dialog, so the file list keeps its room.
  const int width = std::min(wanted, std::max(dialog.width() / 3, panel->minimumWidth()));
  const QList<int> sizes = splitter->sizes();
  int total = 0;
  for (int size : sizes) total += size;
  if (total <= width || sizes.front() >= width) return;
  splitter->setSizes({width, total - width});
}

}  // namespace

void PrepareFileDialog(QFileDialog& dialog) {
  // A desktop's own dialog (when the platform offers one) speaks its language
  // already and ignores the proxy.
  dialog.setProxyModel(new TLocalFileModel(&dialog));
  // The splitter has its sizes once the dialog is shown.
  QTimer::singleShot(0, &dialog, [&dialog] { WidenSidePanel(dialog); });
}

}  // namespace banvero
