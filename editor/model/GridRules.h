#pragma once
// The command grid's rules that do not need a screen: row count, the widths of
// the accessible and filled bands, the glyph table of a row, which typed
// texts are accepted, what a click on a cell does and where a dragged row may
// be dropped. The grid widget asks these on every paint and event.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace banvero {

// Width of one board character on the screen, in pixels.
inline constexpr int kGlyphCellWidth = 8;
// Widths of the row-number column and the smallest operation column.
inline constexpr int kNumberColumnWidth = 25;
inline constexpr int kMinOperationColumnWidth = 50;

// One header row plus a row per command, and at least one (empty) row.
int GridRowCount(int commandCount);

// Right edge of the accessible band (how long the parameter may be), limited to the cell.
int AccessibleBandRight(int cellLeft, int cellRight, int paramLength);
// Right edge of the filled band (how long the parameter is); not limited to the cell.
int FilledBandRight(int cellLeft, int textLength);
// Left edge of character i of the text.
inline int GlyphLeft(int cellLeft, int index) { return cellLeft + 1 + kGlyphCellWidth * index; }
// True when a text of that many characters does not fit in the cell (the
// grid then shows the whole text as the cell's tool tip).
bool TextCutInCell(int cellLeft, int cellRight, int textLength);

// The glyph table a row's text is drawn from: the font in effect, except that
// delay counts always use table 0; in 16-row mode table 3 is shown as table 2.
int GlyphTableForRow(int code, int fontAt, bool sixteenRows);

// A text editor with limit 3 (delays, codes 47 and 48) takes only '-' and digits.
bool AcceptEditText(int editLimit, std::string_view text);

// Numeric parameters: a cell shows exactly what is stored and sent.
enum class TParameterKind { Text, DelayCount, SignedByte };
TParameterKind ParameterKindOf(int code);
// While typing: false for a text that could never be sent as it stands
// ("15-", a delay of 0, a signed byte beyond -127..127). An empty text and a
// lone "-" of a signed byte are taken as steps of typing.
bool AcceptParameterText(int code, std::string_view text);
// What the cell holds once it is left: the value the encoder writes, as text
// (a delay count of at least 1, a signed byte within -127..127). Other
// commands' texts are returned unchanged.
std::string StoredParameterText(int code, std::string_view text);
// The rule a refused text broke, for the status line (translated).
std::string ParameterRule(int code);

// Operation column width for the widest command name.
int OperationColumnWidth(int widestNameWidth);
// Text column width for a grid of the given client width.
int TextColumnWidth(int gridWidth, int operationColumnWidth);
// Smallest window width for a library view.
int MinimumWindowWidth(int addressBox2Right, int operationColumnWidth);

// What selecting a cell does (row 0 is the header, row r shows command r - 1).
struct TCellSelection {
  bool allowed = false;
  bool editing = false;
  bool showCommandBox = false;
  int rememberedColumn = 0;
};
TCellSelection SelectCell(int column, int row, int commandCount, int paramLength);

enum class TDragOver { Refuse, Accept, ScrollUp };
// A drag over a grid row: only drags from the same grid; over the header the
// grid scrolls up while rows above are hidden (topRow = first visible command row).
TDragOver DragOverRow(bool sameGrid, int row, int rowCount, int topRow);
// The move a drop performs: (from index, to index), or nothing.
std::optional<std::pair<int, int>> DropMove(int rememberedRow, int dropRow, int rowCount, int commandCount);

}  // namespace banvero
