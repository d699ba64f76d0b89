/*
 * Painting works backwards from the dot: a column gives the symbol, a row the glyph row and the
 * remainder the bit, so a whole image and a single column come from the same code.
 */
#include "TextPainter.h"

namespace banvero::render {

bool TTextPainter::GlyphDot(int table, std::uint8_t code, int x, int row, int height) const {
  auto glyph = font_.Glyph(table, code);
  // In 16-row mode there is no table 3; its texts fall back to table 0.
  if (glyph.empty()) glyph = font_.Glyph(0, code);
  if (glyph.empty() || height <= 0) return false;
  // Scales by whole division: an 8-row glyph on 16 rows shows glyph row 2 on rows 4 and 5. As row
  // is below height, the index stays inside the glyph.
  const int glyphRow = row * static_cast<int>(glyph.size()) / height;
  return (glyph[static_cast<std::size_t>(glyphRow)] >> (7 - x)) & 1;
}

std::uint8_t TTextPainter::DotAt(std::string_view text, long column, int row, int height, const TPen& pen) const {
  if (column < 0 || row < 0 || row >= height) return kDotOff;
  const std::size_t symbol = static_cast<std::size_t>(column / kSymbolWidth);
  if (symbol >= text.size()) return kDotOff;
  const bool lit = GlyphDot(pen.table, static_cast<std::uint8_t>(text[symbol]),
                            static_cast<int>(column % kSymbolWidth), row, height);
  // Inverse swaps lit and unlit dots within the text only, as the returns above have already left
  // the dots outside it off.
  return lit != pen.inverse ? pen.colour : kDotOff;
}

TDotMatrix TTextPainter::Paint(std::string_view text, int cells, int height, const TPen& pen) const {
  TDotMatrix image(cells * kSymbolWidth, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < image.Width(); ++x) image.Set(x, y, DotAt(text, x, y, height, pen));
  return image;
}

}  // namespace banvero::render
