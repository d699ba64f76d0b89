// Decodes arbitrary bytes as a command stream into a document and runs the
// command grid's rules over every row as painting, selecting, typing and
// dragging would: band widths, glyph tables, edit checks and row moves must
// stay in range for any program a file or a board can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Codec.h"
#include "core/StrokeArray.h"
#include "editor/model/CommandState.h"
#include "editor/model/GridRules.h"

using namespace banvero;

namespace {

void AddTo(TContext context, std::uint8_t code, const std::string& text) {
  reinterpret_cast<TStrokeArray*>(context)->Add(code, text);
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  TStrokeArray document;
  document.SetLibrary(data[0] % kLibraryCount);
  const bool sixteenRows = (data[1] & 1) != 0;
  DecodeCommandStream(reinterpret_cast<TContext>(&document), document.Library(), data + 2, size - 2, &AddTo,
                      document.SymbolsPerLine());
  const int count = document.Count();
  const int rows = GridRowCount(count);
  Check(rows >= 2 && rows == count + 1 + (count == 0 ? 1 : 0));
  constexpr int kLeft = 100;
  constexpr int kRight = 400;
  for (int row = 0; row <= rows; ++row) {
    const int index = row - 1;
    const int code = document.GetCode(index);
    const int length = document.ParamLengthOf(code);
    const int access = AccessibleBandRight(kLeft, kRight, length);
    Check(access >= kLeft + 1 && access <= kRight);
    const std::string stored = document.GetStoredText(index);
    Check(FilledBandRight(kLeft, static_cast<int>(stored.size())) >= kLeft + 1);
    const int table = GlyphTableForRow(code, document.FontAt(index), sixteenRows);
    Check(table >= 0 && table <= 3 && !(sixteenRows && table == 3));
    for (int column = -1; column <= 3; ++column) {
      const TCellSelection selection = SelectCell(column, row, count, length);
      Check(!selection.editing || (selection.allowed && column == 2 && length > 0));
      TCellState cell;
      cell.column = column;
      cell.row = row;
      cell.commandCount = count;
      cell.storedText = stored;
      const TEditState edit = ComputeEditState(cell);
      Check(!edit.copyCommand || (row >= 1 && row <= count));
    }
    // What typing the shown text back would store.
    if (index >= 0 && index < count && AcceptEditText(length, document.GetText(index)))
      document.SetText(index, document.GetText(index));
  }
  // Drags from every row onto a row picked by the input.
  for (int from = 0; from <= rows; ++from) {
    const int to = data[static_cast<std::size_t>(from) % size] % (rows + 1);
    if (const auto move = DropMove(from, to, rows, document.Count())) {
      Check(move->first >= 0 && move->first < document.Count() && move->second >= 0 && move->second < document.Count());
      document.Move(move->first, move->second);
    }
  }
  Check(document.Count() == count);
  return 0;
}
