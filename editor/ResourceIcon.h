#pragma once
// An icon of the program's own, from the pixel tables compiled in: no image
// reader, no image-format plug-ins at start. An unknown name gives a null icon.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include "editor/IconPixels.h"

namespace banvero {

inline QIcon ResourceIcon(const QString& baseName) {
  for (int i = 0; i < kIconCount; ++i) {
    const TIconPixels& icon = kIconPixels[i];
    if (baseName != QLatin1String(icon.name)) continue;
    const QImage image(reinterpret_cast<const uchar*>(icon.argb), icon.width, icon.height, QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(image));
  }
  return {};
}

}  // namespace banvero
