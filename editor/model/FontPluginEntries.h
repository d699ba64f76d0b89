#pragma once
// The entries of a font plug-in (BV_Font.so), all with C linkage:
//   uint32_t    QueryVersion();               0 counts as too old
//   const char* QueryName();                  the font's name, copied at once
//   uint32_t    QueryPosition();              where LoadFont starts writing
//   uint32_t    QuerySize();                  optional: 16 selects 16-row glyphs
//   void        LoadFont(TFontStreamRef*);    writes glyph bytes
//   uint8_t     QueryTranslate(uint8_t);      optional: typed character -> board code, 0 = none
//   uint8_t     QueryUnTranslate(uint8_t);    optional: board code -> typed character, 0 = none
// Glyph tables: four of 256 characters of 8 rows of one byte, top row first,
// most significant bit the leftmost dot; table t at t * 2048, character c at
// t * 2048 + c * 8. With 16-row glyphs table 2 holds 16 rows per character
// from offset 4096 and there is no table 3.
#include <cstdint>

extern "C" {

// The font stream handed to LoadFont: the plug-in writes from `position`
// on, advancing it, and never past `size`.
struct TFontStreamRef {
  std::uint8_t* data;
  std::uint32_t size;
  std::uint32_t position;
};

using TFontQueryVersion = std::uint32_t (*)();
using TFontQueryName = const char* (*)();
using TFontQueryPosition = std::uint32_t (*)();
using TFontQuerySize = std::uint32_t (*)();
using TFontLoadFont = void (*)(TFontStreamRef* stream);
using TFontTranslate = std::uint8_t (*)(std::uint8_t code);
}
