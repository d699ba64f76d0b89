/*
 * Checks how TFontStream maps a table and a code to glyph bytes, in the normal layout of four
 * 8-row tables and in the 16-row mode.
 */
#include <gtest/gtest.h>

#include "core/Font8x8Data.h"
#include "core/FontStream.h"

using namespace banvero;

TEST(FontStream, GlyphsAddressTheFourTables) {
  TFontStream font;
  for (int table = 0; table < 4; ++table) {
    const auto glyph = font.Glyph(table, 0x41);
    ASSERT_EQ(glyph.size(), 8u);
    // Comparing addresses shows that a glyph is a view into the stream, not a copy.
    EXPECT_EQ(glyph.data(), font.Bytes().data() + table * 2048 + 0x41 * 8);
  }
  EXPECT_TRUE(font.Glyph(4, 0x41).empty());
  EXPECT_TRUE(font.Glyph(-1, 0x41).empty());
}

TEST(FontStream, SixteenRowModeWidensTableTwoAndDropsTableThree) {
  TFontStream font;
  font.SetSixteenRows(true);
  const auto glyph = font.Glyph(2, 0xFF);
  ASSERT_EQ(glyph.size(), 16u);
  // Table 2 now takes the space of tables 2 and 3: 2 * 2048 + 255 * 16 = 8176, and 16 more bytes
  // reach 8192.
  EXPECT_EQ(glyph.data() + 16, font.Bytes().data() + 8192);  // the last glyph ends the stream
  EXPECT_TRUE(font.Glyph(3, 0x41).empty());
  EXPECT_EQ(font.Glyph(0, 0x41).size(), 8u);
}

TEST(FontStream, ResetRestoresTheBuiltInTables) {
  TFontStream font;
  font.Bytes()[0x41 * 8] = 0x5A;  // as a font plug-in's LoadFont would
  font.SetSixteenRows(true);
  font.FontName = "Plug-in font";
  font.Reset();
  EXPECT_EQ(font.Bytes(), kBuiltinFont8x8);
  EXPECT_FALSE(font.SixteenRows());
  EXPECT_TRUE(font.FontName.empty());
}
