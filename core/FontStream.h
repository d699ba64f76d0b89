#pragma once
// The font stream the board glyphs are drawn from: four tables of 256 glyphs
// of 8 x 8 dots, first filled from the built-in "FONT8X8" tables. A font
// plug-in may overwrite bytes from a position of its choice and switch
// table 2 to 16 rows per glyph (then there is no table 3).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace banvero {

inline constexpr std::size_t kFontStreamSize = 8192;
inline constexpr std::size_t kGlyphTableSize = 2048;

class TFontStream {
 public:
  TFontStream();

  std::array<std::uint8_t, kFontStreamSize>& Bytes() { return bytes_; }
  const std::array<std::uint8_t, kFontStreamSize>& Bytes() const { return bytes_; }

  bool SixteenRows() const { return sixteenRows_; }
  void SetSixteenRows(bool on) { sixteenRows_ = on; }

  // Rows of one glyph, top row first, most significant bit leftmost. Empty for
  // a table that does not exist (table 3 in 16-row mode, or outside 0..3).
  std::span<const std::uint8_t> Glyph(int table, std::uint8_t code) const;
  int GlyphHeight(int table) const;

  // Restores the built-in tables and 8-row mode.
  void Reset();

  std::string FontName;

 private:
  std::array<std::uint8_t, kFontStreamSize> bytes_{};
  bool sixteenRows_ = false;
};

}  // namespace banvero
