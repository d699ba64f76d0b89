#pragma once
// Colours between the settings file's 0x00BBGGRR values and Qt.
#include <QColor>

#include "about/Utilities.h"

namespace banvero {

// System colours (negative values) are resolved first.
inline QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRgb(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

inline TColor FromQColor(const QColor& color) { return MakeColor(color.red(), color.green(), color.blue()); }

inline QColor DarkerBy(const QColor& color, int percent) { return ToQColor(DarkenColor(FromQColor(color), percent)); }

}  // namespace banvero
