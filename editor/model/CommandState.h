#pragma once
// Which menu items and buttons the state of the two documents enables: the
// table behind the window's refresh after every document change, after a
// click on a grid cell and after a library change. Pure functions of plain
// inputs, so every rule can be checked without a window.
#include <string>

namespace banvero {

// ---- after a document change ------------------------------------------------
struct TDocumentPairState {
  int library = 0;
  int count0 = 0;
  int count1 = 0;
  bool modified0 = false;
  bool modified1 = false;
  bool fileNameEmpty = true;
  bool spellCheckerPresent = false;
  bool flashPluginPresent = false;
};

struct TCommandState {
  bool hasCommands = false;
  bool save = false;
  bool saveAs = false;
  bool merge = false;
  bool program = false;
  bool preview = false;
  bool spellCheck = false;
  bool flashModule = false;
};

TCommandState ComputeCommandState(const TDocumentPairState& state);

// Whether the window title marks unsaved work: either document of a double
// board, the main one otherwise.
bool UnsavedWork(const TDocumentPairState& state);

// ---- after a click on a grid cell -------------------------------------------
struct TCellState {
  int column = -1;
  int row = -1;            // 0 is the header; row r shows command r - 1
  int commandCount = 0;
  bool hasTextEditor = false;
  bool textEditorVisible = false;
  std::string storedText;  // text of the command of the row, if any
  bool textClipboardEmpty = true;
  bool commandClipboardExists = false;
};

struct TEditState {
  // The row holds a command, or is the one empty row of an empty program.
  bool changeCommand = false;
  bool newCommandAtPosition = false;
  bool deleteCommand = false;
  bool insertSymbol = false;
  bool cutCommand = false;
  bool copyCommand = false;
  bool copyText = false;
  bool cutText = false;
  bool deleteText = false;
  bool pasteText = false;
  bool pasteCommand = false;
};

TEditState ComputeEditState(const TCellState& cell);

// ---- after a library change -------------------------------------------------
struct TLibraryView {
  int baudRate = 9600;
  bool synchronizeTime = false;
  bool readDevice = false;
  bool doubleBoard = false;
  bool flashModulesFeature = false;
};

TLibraryView ComputeLibraryView(int library);

}  // namespace banvero
