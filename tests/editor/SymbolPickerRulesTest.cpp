// The symbol picker's codes, rows and inserted texts.
#include <gtest/gtest.h>

#include <set>

#include "core/CodePage.h"
#include "core/StrokeArray.h"
#include "editor/model/SymbolPicker.h"

namespace banvero {
namespace {

TEST(SymbolPickerRulesTest, LayoutFollowsTheLibrarysLowestSymbol) {
  struct Case {
    int library;
    bool sixteenRows;
    int firstCode;
    int rows;
    int cellWidth;
    int glyphHeight;
  };
  // The first code decides the rows: from 0 there are 256 / 16 = 16, from 32 there are (256 - 32)
  // / 16 = 14. Sixteen-row mode halves the cell width and doubles the glyph height, while the cell
  // height stays 16. Library 3 appears in both modes to show that the two rules are independent.
  for (const Case& c : {Case{0, false, 0, 16, 16, 8}, Case{3, false, 32, 14, 16, 8}, Case{8, false, 32, 14, 16, 8},
                        Case{12, false, 0, 16, 16, 8}, Case{1, true, 0, 16, 8, 16}, Case{3, true, 32, 14, 8, 16}}) {
    SCOPED_TRACE(c.library);
    const TSymbolPickerLayout layout = PickerLayout(c.library, c.sixteenRows);
    EXPECT_EQ(layout.firstCode, c.firstCode);
    EXPECT_EQ(layout.rows, c.rows);
    EXPECT_EQ(layout.cellWidth, c.cellWidth);
    EXPECT_EQ(layout.cellHeight, 16);
    EXPECT_EQ(layout.glyphHeight, c.glyphHeight);
  }
}

TEST(SymbolPickerRulesTest, ModBusPickerOffersEveryCodeFrom32AndNoneBelow) {
  const TSymbolPickerLayout layout = PickerLayout(3, false);
  EXPECT_EQ(PickerCellCode(layout, 0, 0), 32);
  // A set drops repeated codes. 14 rows of 16 columns give 224 distinct codes, and with 32 as the
  // lowest and 255 as the highest no code between them can be missing.
  std::set<int> codes;
  for (int row = 0; row < layout.rows; ++row)
    for (int column = 0; column < kPickerColumns; ++column) codes.insert(PickerCellCode(layout, row, column));
  EXPECT_EQ(codes.size(), 224u);
  EXPECT_EQ(*codes.begin(), 32);
  EXPECT_EQ(*codes.rbegin(), 255);
  // Rows run from 0 to 13 here and columns from 0 to 15; a cell outside them gives -1.
  EXPECT_EQ(PickerCellCode(layout, 14, 0), -1);
  EXPECT_EQ(PickerCellCode(layout, 0, 16), -1);
  EXPECT_EQ(PickerCellCode(layout, -1, 0), -1);
  // Row 4, column 1 is 4 * 16 + 1 = 65 when the codes start at 0.
  EXPECT_EQ(PickerCellCode(PickerLayout(0, false), 4, 1), 65);
}

TEST(SymbolPickerRulesTest, TableThreeIsShownAsTwoInSixteenRowMode) {
  EXPECT_EQ(PickerShownTable(3, true), 2);
  EXPECT_EQ(PickerShownTable(3, false), 3);
  EXPECT_EQ(PickerShownTable(1, true), 1);
}

TEST(SymbolPickerRulesTest, StatusShowsTheCode) { EXPECT_EQ(SymbolCodeStatus(65), "Symbol Code: 65"); }

TEST(SymbolPickerRulesTest, TableInEffectIsTheLastFontCommandAtOrBeforeTheRow) {
  TStrokeArray document;
  document.SetLibrary(1);
  document.Add(255, "A");
  document.Add(3, "");  // Select Font 2
  document.Add(255, "B");
  document.Add(2, "");  // Select Font 1
  // Rows count from 1, and row 0 stands before the first command. Row 1 precedes any font command
  // and gets table 0; row 4 is itself a font command and already counts.
  EXPECT_EQ(PickerTableAtRow(document, 1), 0);
  EXPECT_EQ(PickerTableAtRow(document, 3), 2);
  EXPECT_EQ(PickerTableAtRow(document, 4), 1);
  EXPECT_EQ(PickerTableAtRow(document, 0), 0);
}

// Stands in for a plug-in's reverse translation. A result of 0 means that it has none for the
// code, and the code page conversion is used.
std::uint8_t UnTranslateQ(std::uint8_t code) { return code == 0x7F ? 'Q' : 0; }

TEST(SymbolPickerRulesTest, InsertedTextIsTranslatedUnlessTableTwo) {
  TStrokeArray document;
  document.SetLibrary(1);
  // Codes 0 and 256 lie outside 1 to 255 and insert nothing.
  EXPECT_EQ(InsertedSymbolText(document, 0, 0), "");
  EXPECT_EQ(InsertedSymbolText(document, 0, 256), "");
  // Board code 0x80 is the Cyrillic A, typed as 0xC0 in Windows-1251.
  EXPECT_EQ(InsertedSymbolText(document, 0, 0x80), std::string(1, static_cast<char>(Ibm866ToWin1251(0x80))));
  EXPECT_EQ(InsertedSymbolText(document, 0, 0x80), "\xC0");
  // Table 2 takes the code as it is, without the code page and, as the last check shows, without
  // the plug-in.
  EXPECT_EQ(InsertedSymbolText(document, 2, 0x80), "\x80");
  // The font plug-in's translation comes first.
  document.UnTranslateHook = &UnTranslateQ;
  EXPECT_EQ(InsertedSymbolText(document, 1, 0x7F), "Q");
  EXPECT_EQ(InsertedSymbolText(document, 1, 0x80), "\xC0");
  EXPECT_EQ(InsertedSymbolText(document, 2, 0x7F), "\x7F");
}

TEST(SymbolPickerRulesTest, CaretMovesToTheEndWhenTextIsSelected) {
  // The arguments are the text length, whether text is selected, and the caret. A selection gives
  // the end, 5; otherwise the caret is kept, with 9 cut to the length 5.
  EXPECT_EQ(InsertCaretPosition(5, true, 2), 5);
  EXPECT_EQ(InsertCaretPosition(5, false, 2), 2);
  EXPECT_EQ(InsertCaretPosition(5, false, 9), 5);
}

}  // namespace
}  // namespace banvero
