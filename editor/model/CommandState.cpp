/*
 * Turns snapshots of the documents, the clicked cell and the library into flags for the window to
 * apply. Nothing is kept between calls, so a caller computes afresh after each change. The second
 * document counts only when the library is a double board.
 */
#include "editor/model/CommandState.h"

#include <algorithm>

#include "core/DeviceLibrary.h"

namespace banvero {

TCommandState ComputeCommandState(const TDocumentPairState& s) {
  const bool doubleBoard = IsDoubleBoard(s.library);
  TCommandState state;
  state.hasCommands = s.count0 > 0 || (doubleBoard && s.count1 > 0);
  // An emptied document cannot be saved even if modified, although UnsavedWork still reports it.
  state.save = state.hasCommands && (s.modified0 || (doubleBoard && s.modified1));
  state.saveAs = state.hasCommands && !s.fileNameEmpty;
  state.merge = state.hasCommands && !doubleBoard;
  state.program = state.hasCommands;
  state.preview = state.hasCommands;
  state.spellCheck = state.hasCommands && s.spellCheckerPresent;
  state.flashModule = s.flashPluginPresent && (LibraryFeatures(s.library) & kFeatureFlashModules) != 0;
  return state;
}

bool UnsavedWork(const TDocumentPairState& s) {
  return s.modified0 || (IsDoubleBoard(s.library) && s.modified1);
}

TEditState ComputeEditState(const TCellState& c) {
  TEditState state;
  const bool cellChosen = c.row >= 1 && c.column >= 0;
  // An empty program still offers row 1: with a count of 0 the limit is max(1, 0) = 1, and
  // ChangeCommand adds the first command there.
  state.changeCommand = cellChosen && c.row <= std::max(1, c.commandCount);
  state.newCommandAtPosition = cellChosen && c.commandCount > 0;
  state.deleteCommand = state.newCommandAtPosition;
  const bool commandRow = c.row >= 1 && c.row <= c.commandCount;
  // Needs the text editor open on a command's row, in column 2.
  state.insertSymbol = c.hasTextEditor && c.column == 2 && commandRow && c.textEditorVisible;
  const bool commandChosen = cellChosen && c.row <= c.commandCount;
  state.cutCommand = commandChosen;
  state.copyCommand = commandChosen;
  const bool hasText = commandChosen && !c.storedText.empty();
  state.copyText = hasText;
  state.cutText = hasText;
  state.deleteText = hasText;
  state.pasteText = commandChosen && !c.textClipboardEmpty;
  // Rows past the last command are accepted, because PasteCommand appends there instead of
  // overwriting. No column needs to be chosen.
  state.pasteCommand = c.row != 0 && c.commandClipboardExists;
  return state;
}

TLibraryView ComputeLibraryView(int library) {
  TLibraryView view;
  view.baudRate = LibraryBaudRate(library);
  view.synchronizeTime = IsLibraryIndex(library);
  view.readDevice = CanReadDevice(library);
  view.doubleBoard = IsDoubleBoard(library);
  view.flashModulesFeature = (LibraryFeatures(library) & kFeatureFlashModules) != 0;
  return view;
}

}  // namespace banvero
