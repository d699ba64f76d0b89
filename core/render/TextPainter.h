#pragma once
// Draws board texts with the glyph tables of the font stream. A text byte is
// the glyph index directly (the texts are stored in the board's code page).
// A glyph of 8 rows on a line of 16 rows is drawn at double height, a glyph
// of 16 rows on a line of 8 rows at half height.
#include <cstdint>
#include <string_view>

#include "DotMatrix.h"
#include "core/FontStream.h"

namespace banvero::render {

inline constexpr int kSymbolWidth = 8;

// How texts are drawn: the glyph table (font), the colour and inverse video.
struct TPen {
  int table = 0;
  std::uint8_t colour = kDotRed;
  bool inverse = false;
};

class TTextPainter {
 public:
  explicit TTextPainter(const TFontStream& font) : font_(font) {}

  // The text in `cells` symbol cells (8 dots each) on a line of `height` rows;
  // bytes beyond `cells` are not drawn, cells beyond the text stay empty.
  TDotMatrix Paint(std::string_view text, int cells, int height, const TPen& pen) const;

  // One dot of the text's column (0 = leftmost dot of the first symbol);
  // columns outside the text are empty. Lets long running texts be drawn
  // without building their whole image.
  std::uint8_t DotAt(std::string_view text, long column, int row, int height, const TPen& pen) const;

 private:
  bool GlyphDot(int table, std::uint8_t code, int x, int row, int height) const;

  const TFontStream& font_;
};

}  // namespace banvero::render
