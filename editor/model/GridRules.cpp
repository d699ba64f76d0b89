/*
 * Works out the command grid's geometry, typing rules, cell selection and row dragging from plain
 * numbers and texts, and keeps no state between calls. Numeric parameters pass two stages that
 * both start from ParameterKindOf: AcceptParameterText judges a text while it is typed, and
 * StoredParameterText turns whatever is left into a value within range. Grid rows count from 1
 * below the header while commands count from 0, so the functions that take both convert between
 * them.
 */
#include "editor/model/GridRules.h"

#include <algorithm>

#include "core/Codec.h"
#include "core/CommandCatalogue.h"
#include "core/Translation.h"

namespace banvero {

namespace {
constexpr long kMaxSignedParameter = 127;
}  // namespace

int GridRowCount(int commandCount) { return std::max(2, commandCount + 1); }

// With cellLeft 100 and cellRight 400, a limit of 10 characters ends at 100 + 1 + 80 = 181, and
// one of 40 would end at 421 and is held at 400. A negative length counts as 0.
int AccessibleBandRight(int cellLeft, int cellRight, int paramLength) {
  return std::min(cellRight, cellLeft + 1 + kGlyphCellWidth * std::max(0, paramLength));
}

int FilledBandRight(int cellLeft, int textLength) { return cellLeft + 1 + kGlyphCellWidth * textLength; }

// A text that ends exactly on the right edge still fits: from 75 to 156, ten characters end at 156
// and are not cut, eleven end at 164 and are.
bool TextCutInCell(int cellLeft, int cellRight, int textLength) {
  return textLength > 0 && FilledBandRight(cellLeft, textLength) > cellRight;
}

int GlyphTableForRow(int code, int fontAt, bool sixteenRows) {
  int table = code == kDelayCode ? 0 : fontAt;
  if (table < 0 || table > 3) table = 0;
  if (sixteenRows && table == 3) table = 2;
  return table;
}

// Checks characters only, not their order, so "1-5" passes here; AcceptParameterText is the
// stricter test.
bool AcceptEditText(int editLimit, std::string_view text) {
  if (editLimit != 3) return true;
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

TParameterKind ParameterKindOf(int code) {
  if (code == kDelayCode) return TParameterKind::DelayCount;
  if (IsSignedByteCode(code)) return TParameterKind::SignedByte;
  return TParameterKind::Text;
}

namespace {
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

bool AcceptParameterText(int code, std::string_view text) {
  switch (ParameterKindOf(code)) {
    case TParameterKind::Text:
      return true;
    case TParameterKind::DelayCount:
      // Digits without a leading zero: "0" and "-1" would be sent as 1.
      return text.empty() || (AllDigits(text) && text.front() != '0');
    case TParameterKind::SignedByte: {
      std::string_view digits = text;
      if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
      if (digits.empty()) return true;
      // Refuses "07" and "-0" but takes a plain "0": for "-0" the digits are shorter than the
      // text, which shows that a sign was removed.
      if (!AllDigits(digits) || (digits.front() == '0' && (digits.size() > 1 || digits.size() < text.size())))
        return false;
      long value = 0;
      return ParseStreamInteger(std::string(digits), value) && value <= kMaxSignedParameter;
    }
  }
  return true;
}

// A text that does not parse becomes 1 for a delay and 0 for a signed byte. A signed value beyond
// the range is clamped, so -200 is kept as -127.
std::string StoredParameterText(int code, std::string_view text) {
  const TParameterKind kind = ParameterKindOf(code);
  if (kind == TParameterKind::Text) return std::string(text);
  long value = 0;
  const bool parsed = ParseStreamInteger(std::string(text), value);
  if (kind == TParameterKind::DelayCount) {
    if (!parsed || value < 1) value = 1;
    return std::to_string(std::min(value, kMaxDelayRepeat));
  }
  if (!parsed) value = 0;
  return std::to_string(std::clamp(value, -kMaxSignedParameter, kMaxSignedParameter));
}

std::string ParameterRule(int code) {
  switch (ParameterKindOf(code)) {
    case TParameterKind::DelayCount: return Tr("A delay is a whole number of seconds, 1 or more.");
    case TParameterKind::SignedByte: return Tr("This value is a whole number from -127 to 127.");
    case TParameterKind::Text: break;
  }
  return {};
}

int OperationColumnWidth(int widestNameWidth) { return std::max(kMinOperationColumnWidth, widestNameWidth + 6); }

int TextColumnWidth(int gridWidth, int operationColumnWidth) {
  return std::max(0, gridWidth - kNumberColumnWidth - operationColumnWidth - 26);
}

int MinimumWindowWidth(int addressBox2Right, int operationColumnWidth) {
  return std::max(addressBox2Right + 20, operationColumnWidth + 350);
}

// Column 1 may be selected in any row, column 2 only in a row that holds a command, and other
// columns are refused.
TCellSelection SelectCell(int column, int row, int commandCount, int paramLength) {
  TCellSelection result;
  result.rememberedColumn = column;
  const bool commandRow = row >= 1 && row <= commandCount;
  if (column == 1) {
    result.allowed = true;
    // The empty row of an empty program takes a command too: choosing one adds it.
    result.showCommandBox = commandRow || (commandCount == 0 && row == 1);
  } else if (column == 2) {
    if (!commandRow) return result;
    result.allowed = true;
    result.editing = paramLength > 0;
    // A command without a parameter has nothing to edit, so the remembered column falls back to
    // the operation column.
    if (!result.editing) result.rememberedColumn = 1;
  }
  return result;
}

TDragOver DragOverRow(bool sameGrid, int row, int rowCount, int topRow) {
  if (!sameGrid) return TDragOver::Refuse;
  if (row == 0) return topRow >= 2 ? TDragOver::ScrollUp : TDragOver::Refuse;
  if (row >= 1 && row <= rowCount - 1) return TDragOver::Accept;
  return TDragOver::Refuse;
}

// Both rows are checked against the commands as well as the grid. An empty program has rowCount 2,
// so dropRow 1 passes the first test, but index 0 is not below commandCount 0 and nothing moves.
std::optional<std::pair<int, int>> DropMove(int rememberedRow, int dropRow, int rowCount, int commandCount) {
  if (dropRow < 1 || dropRow > rowCount - 1) return std::nullopt;
  const int from = rememberedRow - 1;
  const int to = dropRow - 1;
  if (from < 0 || from >= commandCount || to < 0 || to >= commandCount) return std::nullopt;
  return std::make_pair(from, to);
}

}  // namespace banvero
