#pragma once
// An icon from the program's own resources. The format is named, so Qt reads
// the PNG directly instead of probing the file against every image-format
// plug-in it has (which loads each of those libraries at start).
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace banvero {

inline QIcon ResourceIcon(const QString& baseName) {
  return QIcon(QPixmap(QStringLiteral(":/icons/") + baseName + QStringLiteral(".png"), "PNG"));
}

}  // namespace banvero
