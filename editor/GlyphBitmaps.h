#pragma once
// The board's glyphs as four bitmaps of 256 glyphs side by side (glyph g in
// columns 8g..8g+7), built from the font stream. The grid draws a text by
// copying glyph columns out of them in two colours; the coloured copies are
// cached because the same few colour pairs are drawn over and over.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <array>
#include <map>
#include <tuple>

namespace banvero {

class TFontStream;

class TGlyphBitmaps {
 public:
  // Table 2 is 16 rows high in 16-row mode, and table 3 is then all lit.
  void Build(const TFontStream& stream);

  bool SixteenRows() const { return sixteenRows_; }
  const QImage& Table(int table) const { return tables_.at(static_cast<std::size_t>(table & 3)); }
  int GlyphHeight(int table) const { return Table(table).height(); }
  // The table with lit pixels in `lit` and unlit pixels in `unlit`.
  const QPixmap& Colored(int table, QColor lit, QColor unlit) const;

 private:
  std::array<QImage, 4> tables_;
  bool sixteenRows_ = false;
  mutable std::map<std::tuple<int, QRgb, QRgb>, QPixmap> cache_;
};

}  // namespace banvero
