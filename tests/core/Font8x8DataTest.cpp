/*
 * Checks the built-in font bytes by their properties and by a few glyphs drawn as text. The data
 * holds four tables in a row: 0 regular, 1 bold, 2 pictograms and 3 a second face. GlyphAt cuts
 * out one character, and LitDots and Art turn it into a dot count or a picture. Table 0 is the
 * reference that the others are compared with.
 */
#include "core/Font8x8Data.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace banvero {
namespace {

// 256 codes of 8 rows, one byte per row.
constexpr int kTableBytes = 2048;

using Glyph = std::array<std::uint8_t, 8>;

// Finds a glyph by table first and code second: table 1, code 0x41 starts at 2048 + 65 * 8 = 2568.
// The arguments are not checked, so table must be 0 to 3 and code 0 to 255.
Glyph GlyphAt(int table, int code) {
  Glyph glyph{};
  const std::size_t offset = static_cast<std::size_t>(table) * kTableBytes + static_cast<std::size_t>(code) * 8;
  for (std::size_t row = 0; row < 8; ++row) glyph[row] = kBuiltinFont8x8[offset + row];
  return glyph;
}

int LitDots(const Glyph& glyph) {
  int count = 0;
  for (std::uint8_t row : glyph) count += std::popcount(row);
  return count;
}

// One string per row, '#' lit, leftmost dot = most significant bit.
std::vector<std::string> Art(const Glyph& glyph) {
  std::vector<std::string> rows;
  for (std::uint8_t row : glyph) {
    std::string text;
    // Counting down from bit 7 puts the most significant bit first, so 0x38 becomes "..###...".
    for (int bit = 7; bit >= 0; --bit) text += (row >> bit) & 1 ? '#' : '.';
    rows.push_back(text);
  }
  return rows;
}

// The Cyrillic letters come in two runs because 0xB0 to 0xDF between them holds box drawing and
// blocks. Together with the Latin letters this makes 116 codes.
std::vector<int> Letters() {
  std::vector<int> codes;
  for (int c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (int c = 'a'; c <= 'z'; ++c) codes.push_back(c);
  for (int c = 0x80; c <= 0xAF; ++c) codes.push_back(c);  // Cyrillic А..Я, а..п
  for (int c = 0xE0; c <= 0xEF; ++c) codes.push_back(c);  // Cyrillic р..я
  return codes;
}

struct KnownGlyph {
  int code;
  const char* what;
  std::vector<std::string> art;
};

// The art pins the byte layout too: rows top first, most significant bit on the left
// (Б and the box corner are not mirror-symmetric, the blank last row of A is at the bottom).
TEST(Font8x8DataTest, RegularTableHoldsTheExpectedGlyphs) {
  const std::vector<KnownGlyph> cases = {
      {0x41, "Latin A",
       {"..###...", ".##.##..", "##...##.", "#######.", "##...##.", "##...##.", "##...##.", "........"}},
      {0x81, "Cyrillic BE",
       {"######..", "##......", "##......", "######..", "##...##.", "##...##.", "######..", "........"}},
      {0x30, "digit zero",
       {"..###...", ".##.##..", "##...##.", "##.#.##.", "##...##.", ".##.##..", "..###...", "........"}},
      {0xDA, "box corner down-right",
       {"........", "........", "........", "........", "...#####", "...##...", "...##...", "...##..."}},
      {0xDB, "full block",
       {"########", "########", "########", "########", "########", "########", "########", "########"}},
  };
  for (const KnownGlyph& c : cases) {
    EXPECT_EQ(Art(GlyphAt(0, c.code)), c.art) << c.what << " (0x" << std::hex << c.code << ")";
  }
}

TEST(Font8x8DataTest, PrintableCharactersAreLitInAllTextTables) {
  std::vector<int> codes;
  for (int c = 0x21; c <= 0x7E; ++c) codes.push_back(c);
  for (int c = 0x80; c <= 0xAF; ++c) codes.push_back(c);
  for (int c = 0xE0; c <= 0xF1; ++c) codes.push_back(c);
  // Table 2 is left out because its pictograms have a test of their own. The codes skip the space
  // and the box-drawing range.
  for (int table : {0, 1, 3}) {
    for (int code : codes) {
      EXPECT_GT(LitDots(GlyphAt(table, code)), 0) << "table " << table << " code 0x" << std::hex << code;
    }
  }
}

TEST(Font8x8DataTest, BoldTableKeepsEveryDotAndThickensLetters) {
  for (int code = 0; code < 256; ++code) {
    const Glyph regular = GlyphAt(0, code);
    const Glyph bold = GlyphAt(1, code);
    EXPECT_GE(LitDots(bold), LitDots(regular)) << "code 0x" << std::hex << code;
    for (std::size_t row = 0; row < 8; ++row) {
      // The AND gives the regular row back only if bold keeps its dots. Regular 0x18 with bold
      // 0x3C passes; bold 0x30 would leave 0x10 and fail, although it has as many dots.
      EXPECT_EQ(bold[row] & regular[row], regular[row]) << "code 0x" << std::hex << code << " row " << row;
    }
  }
  // Letters must gain at least one dot, while other codes may stay equal to the regular glyph.
  for (int code : Letters()) {
    EXPECT_GT(LitDots(GlyphAt(1, code)), LitDots(GlyphAt(0, code))) << "letter 0x" << std::hex << code;
  }
  // Box drawing, shades and blocks must still meet the neighbouring cells exactly.
  for (int code = 0xB0; code <= 0xDF; ++code) {
    EXPECT_EQ(GlyphAt(1, code), GlyphAt(0, code)) << "pseudo-graphic 0x" << std::hex << code;
  }
}

TEST(Font8x8DataTest, SecondFaceDrawsMostLettersDifferently) {
  const std::vector<int> letters = Letters();
  int different = 0;
  for (int code : letters) different += GlyphAt(3, code) != GlyphAt(0, code) ? 1 : 0;
  // Doubling the count asks for a true majority without integer division: of 116 letters at least
  // 59 must differ, and 58 would fail.
  EXPECT_GT(different * 2, static_cast<int>(letters.size())) << different << " of " << letters.size();
  // A face, not a copy of another table.
  EXPECT_NE(GlyphAt(3, 'A'), GlyphAt(1, 'A'));
  EXPECT_NE(GlyphAt(3, 'A'), GlyphAt(2, 'A'));
}

TEST(Font8x8DataTest, PictogramTableHoldsManyDistinctPictogramsAndNoHoles) {
  std::set<Glyph> pictograms;
  for (int code = 0; code < 256; ++code) {
    const Glyph picture = GlyphAt(2, code);
    const Glyph regular = GlyphAt(0, code);
    // Equality with the regular glyph is how a code without a pictogram is recognised, so such
    // codes do not add to the count.
    if (picture == regular) continue;
    EXPECT_GT(LitDots(picture), 0) << "code 0x" << std::hex << code << " replaced by a blank";
    pictograms.insert(picture);
  }
  // The set keeps equal glyphs once, so one picture repeated under many codes counts as one.
  EXPECT_GE(pictograms.size(), 64u);
  // Codes without a pictogram fall back to the regular glyph, so text stays readable.
  EXPECT_EQ(GlyphAt(2, ' '), GlyphAt(0, ' '));
  EXPECT_EQ(GlyphAt(2, 0x80), GlyphAt(0, 0x80));
  EXPECT_EQ(GlyphAt(2, 0xC4), GlyphAt(0, 0xC4));
}

}  // namespace
}  // namespace banvero
