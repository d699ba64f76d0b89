/*
 * Works out the picker's grid and turns cells into codes and codes into text to insert.
 * PickerLayout comes first; its result is what PickerCellCode needs to map a cell. No state is
 * kept between calls.
 */
#include "editor/model/SymbolPicker.h"

#include <algorithm>

#include "core/DeviceLibrary.h"
#include "core/StrokeArray.h"
#include "core/Translation.h"

namespace banvero {

TSymbolPickerLayout PickerLayout(int library, bool sixteenRows) {
  TSymbolPickerLayout layout;
  layout.firstCode = LowestSymbolCode(library);
  // A first code of 32 takes away two rows: 16 - 32 / 16 = 14, and the last cell is still code
  // 255.
  layout.rows = 16 - layout.firstCode / 16;
  layout.cellWidth = sixteenRows ? 8 : 16;
  layout.cellHeight = 16;
  layout.glyphHeight = sixteenRows ? 16 : 8;
  return layout;
}

int PickerCellCode(const TSymbolPickerLayout& layout, int row, int column) {
  if (row < 0 || row >= layout.rows || column < 0 || column >= kPickerColumns) return -1;
  return row * kPickerColumns + column + layout.firstCode;
}

int PickerShownTable(int table, bool sixteenRows) {
  const int limited = std::clamp(table, 0, 3);
  return sixteenRows && limited == 3 ? 2 : limited;
}

std::string SymbolCodeStatus(int code) { return Tr("Symbol Code:") + " " + std::to_string(code); }

int PickerTableAtRow(const TStrokeArray& document, int row) { return document.FontAt(row - 1); }

std::string InsertedSymbolText(const TStrokeArray& document, int table, int code) {
  // A code above 255 would lose its high bits in the cast below: 321 would insert character 65.
  if (code <= 0 || code > 255) return {};
  const auto byte = static_cast<std::uint8_t>(code);
  return std::string(1, static_cast<char>(table == 2 ? byte : document.ToWindows(byte)));
}

int InsertCaretPosition(int textLength, bool hasSelection, int cursorPosition) {
  if (hasSelection) return textLength;
  return std::clamp(cursorPosition, 0, textLength);
}

}  // namespace banvero
