#pragma once
// The symbol picker's rules without a window: which codes it shows where,
// the status-bar text, and the text that a chosen code inserts.
#include <string>

namespace banvero {

class TStrokeArray;

inline constexpr int kPickerColumns = 16;
inline constexpr int kPickerGridLine = 2;

struct TSymbolPickerLayout {
  int firstCode = 0;   // LowestSymbolCode of the library: the top-left cell
  int rows = 16;       // 16 - firstCode / 16
  int cellWidth = 16;  // 8 in 16-row mode
  int cellHeight = 16;
  int glyphHeight = 8;  // 16 in 16-row mode
};

TSymbolPickerLayout PickerLayout(int library, bool sixteenRows);

// The code of a cell; -1 outside the grid.
int PickerCellCode(const TSymbolPickerLayout& layout, int row, int column);
// The glyph table drawn for a table in effect: table 3 does not exist in 16-row mode, 2 stands for it.
int PickerShownTable(int table, bool sixteenRows);
// "Symbol Code:" (translated), a blank and the code.
std::string SymbolCodeStatus(int code);

// The glyph table in effect at a grid row (row r shows command r - 1).
int PickerTableAtRow(const TStrokeArray& document, int row);
// What choosing a code inserts into the in-place editor, in the Windows code
// page: nothing for code 0 or below; the code itself under table 2; else the
// code translated from the board's code page (the font plug-in first).
std::string InsertedSymbolText(const TStrokeArray& document, int table, int code);

// The caret for the insertion: the end of the text when there is a selection.
int InsertCaretPosition(int textLength, bool hasSelection, int cursorPosition);

}  // namespace banvero
