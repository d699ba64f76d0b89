/*
 * Starts from the built-in font bytes and cuts glyphs out of them as views, so later changes to
 * the bytes show in spans already handed out.
 */
#include "FontStream.h"

#include "Font8x8Data.h"

namespace banvero {

TFontStream::TFontStream() { Reset(); }

void TFontStream::Reset() {
  bytes_ = kBuiltinFont8x8;
  sixteenRows_ = false;
  FontName.clear();
}

int TFontStream::GlyphHeight(int table) const {
  if (table < 0 || table > 3 || (sixteenRows_ && table == 3)) return 0;
  return (sixteenRows_ && table == 2) ? 16 : 8;
}

std::span<const std::uint8_t> TFontStream::Glyph(int table, std::uint8_t code) const {
  const int height = GlyphHeight(table);
  if (height == 0) return {};
  // In 16-row mode glyph 255 of table 2 lies at 4096 + 255 * 16 = 8176 and ends exactly at 8192.
  const std::size_t offset = static_cast<std::size_t>(table) * kGlyphTableSize + std::size_t{code} * height;
  return {bytes_.data() + offset, static_cast<std::size_t>(height)};
}

}  // namespace banvero
