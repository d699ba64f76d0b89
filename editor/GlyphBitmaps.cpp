#include "editor/GlyphBitmaps.h"

#include "core/FontStream.h"

namespace banvero {

namespace {
constexpr int kGlyphs = 256;
constexpr std::size_t kMaxCachedColourings = 64;

QImage MonoTable(int rows) {
  QImage image(kGlyphs * 8, rows, QImage::Format_Mono);
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // index 1 = lit = black
  image.fill(0);
  return image;
}
}  // namespace

void TGlyphBitmaps::Build(const TFontStream& stream) {
  sixteenRows_ = stream.SixteenRows();
  cache_.clear();
  for (int table = 0; table < 4; ++table) {
    const int rows = stream.GlyphHeight(table);
    QImage image = MonoTable(rows > 0 ? rows : 8);
    if (rows == 0) {
      image.fill(1);  // table 3 in 16-row mode stays all black
    } else {
      // A mono image keeps its leftmost pixel in the most significant bit, as
      // the glyph rows do, so glyph g's row y is byte g of scan line y.
      for (int g = 0; g < kGlyphs; ++g) {
        const auto glyph = stream.Glyph(table, static_cast<std::uint8_t>(g));
        for (int y = 0; y < rows && y < static_cast<int>(glyph.size()); ++y)
          image.scanLine(y)[g] = glyph[static_cast<std::size_t>(y)];
      }
    }
    tables_[static_cast<std::size_t>(table)] = image;
  }
}

const QPixmap& TGlyphBitmaps::Colored(int table, QColor lit, QColor unlit) const {
  const auto key = std::make_tuple(table & 3, lit.rgb(), unlit.rgb());
  auto found = cache_.find(key);
  if (found != cache_.end()) return found->second;
  if (cache_.size() >= kMaxCachedColourings) cache_.clear();
  QImage copy = Table(table);
  copy.setColorTable({unlit.rgb(), lit.rgb()});
  return cache_.emplace(key, QPixmap::fromImage(copy)).first->second;
}

}  // namespace banvero
