// Keeping the window in step with the documents: the library view, the
// enabled states, the grid handlers and the command box.
#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QUrl>

#include "core/CommandCatalogue.h"
#include "core/DeviceLibrary.h"
#include "editor/BoardPanel.h"
#include "editor/Main.h"
#include "editor/TransferLink.h"
#include "editor/model/GridRules.h"
#include "editor/sStatusBar.h"

namespace banvero {

// Outside a double-board library the index is forced to 0, whatever tag comes in, so a handler
// passing the second grid's tag cannot make the second document active.
void TMainForm::SetActiveDocument(int gridTag) {
  activeDocument_ = IsDoubleBoard(Library()) ? gridTag : 0;
}

// Focus inside a grid's child, such as its cell editor, counts as that grid through isAncestorOf.
// With the focus on neither grid the active document stays as it was.
void TMainForm::SetActiveDocumentFromFocus() {
  // The window's focus child, kept while a menu is open or the window is inactive.
  const QWidget* focus = focusWidget();
  if (focus == nullptr) return;
  if (focus == grid2_ || grid2_->isAncestorOf(focus)) {
    SetActiveDocument(1);
  } else if (focus == grid1_ || grid1_->isAncestorOf(focus)) {
    SetActiveDocument(0);
  }
}

// Brings port, command list, column widths, menu marks and grid layout in line with the chosen
// library. Does nothing until ready_ is set. The port is closed before the link gets the library's
// baud rate, so no open port carries on across the change.
void TMainForm::UpdateLibraryView() {
  if (!ready_) return;
  const TLibraryView view = ComputeLibraryView(Library());
  ClosePort();
  link_->SetLibrarySpeed(view.baudRate);

  // The list is rebuilt from the first document's command names. Each item carries its command
  // code as data: ShowCommandBox looks a code up there and CommandBoxActivated reads it back, so
  // the two must keep to the same data.
  commandBox_->hide();
  commandBox_->clear();
  int widest = 0;
  const QFontMetrics metrics(grid1_->font());
  for (const TStrokeArray::NameEntry& entry : documents_[0].CommandNames()) {
    const QString name = QString::fromStdString(entry.name);
    commandBox_->addItem(name, entry.code);
    widest = std::max(widest, metrics.horizontalAdvance(name));
  }
  // The widest name, measured in the first grid's font, sets the operation column of both grids,
  // which keeps their columns in line.
  const int operationWidth = OperationColumnWidth(widest);
  grid1_->SetColumnWidth(1, operationWidth);
  grid2_->SetColumnWidth(1, operationWidth);
  const QWidget* box2 = toolBar_->widgetForAction(addressD2Action_);
  // The box's right edge is mapped into window coordinates, because the minimum width has to leave
  // room for it; without a widget it counts as 0. The cap at kMaxFormWidth keeps long names from
  // demanding a wider window than that.
  const int box2Right = box2 ? box2->mapTo(this, QPoint(box2->width(), 0)).x() : 0;
  setMinimumWidth(std::min(MinimumWindowWidth(box2Right, operationWidth), kMaxFormWidth));

  Action("SyncTime")->setEnabled(view.synchronizeTime);
  Action("ReadDevice")->setEnabled(view.readDevice);
  for (QAction* item : libraryActions_) item->setChecked(item->data().toInt() == Library());

  if (view.doubleBoard) {
    grid2_->show();
    SetSplitterColour(Qt::red);
    splitter_->handle(1)->setEnabled(true);
    // Shares the panel about evenly: a height of 400 gives 199 and 201. The lower bound of 1 keeps
    // both sizes positive while the panel has little or no height.
    const int half = std::max(1, gridPanel_->height() / 2 - 1);
    splitter_->setSizes({half, std::max(1, gridPanel_->height() - half)});
    addressD2Action_->setVisible(true);
  } else {
    grid2_->hide();
    SetSplitterColour(palette().color(QPalette::Button));
    splitter_->handle(1)->setEnabled(false);
    addressD2Action_->setVisible(false);
  }
  // Has to follow the show or hide of the second grid and the new operation width, since the rule
  // reads both.
  ApplyResizeRule();
  boardPanel_->SetBoardCount(view.doubleBoard ? 2 : 1);
}

// Handle 1 is the one between the two grids. The colour goes into the handle's own palette, and
// without autofill the Window colour would not be painted as its background.
void TMainForm::SetSplitterColour(const QColor& colour) {
  QSplitterHandle* handle = splitter_->handle(1);
  QPalette palette = handle->palette();
  palette.setColor(QPalette::Window, colour);
  handle->setPalette(palette);
  handle->setAutoFillBackground(true);
}

// Gives the text column the width left beside the operation column. Both grids use the width
// worked out from the first, so their columns line up.
void TMainForm::ApplyResizeRule() {
  const int width = TextColumnWidth(grid1_->width(), grid1_->ColumnWidth(1));
  grid1_->SetColumnWidth(2, width);
  if (grid2_->isVisible()) grid2_->SetColumnWidth(2, width);
  // Neither grid can be dragged below a quarter of the panel: at a height of 400 each keeps at
  // least 100.
  splitter_->widget(0)->setMinimumHeight(std::max(1, gridPanel_->height() / 4));
  if (grid2_->isVisible()) grid2_->setMinimumHeight(std::max(1, gridPanel_->height() / 4));
  // The box is placed over a cell by fixed coordinates and would stay behind when the cells move,
  // so it is hidden.
  commandBox_->hide();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (ready_) ApplyResizeRule();
}

// Takes one snapshot of both documents, the file name and the plug-ins, and lets
// ComputeCommandState decide which actions are enabled. The window's modified mark comes from the
// same snapshot, so the two agree. A save leaves the grids alone.
void TMainForm::UpdateCommandState(int kind) {
  if (!ready_) return;
  // A change to the documents is the next action: an earlier transfer's line goes.
  if (kind == kChangeContent) ClearStatusMessage();
  commandBox_->hide();
  TDocumentPairState pair;
  pair.library = Library();
  pair.count0 = documents_[0].Count();
  pair.count1 = documents_[1].Count();
  pair.modified0 = documents_[0].Modified();
  pair.modified1 = documents_[1].Modified();
  pair.fileNameEmpty = fileName_.empty();
  pair.spellCheckerPresent = plugins_.spell;
  pair.flashPluginPresent = plugins_.flash;
  const TCommandState state = ComputeCommandState(pair);
  SetActionEnabled("SaveFile", state.save);
  SetActionEnabled("SaveFileAs", state.saveAs);
  SetActionEnabled("MergeFile", state.merge);
  SetActionEnabled("ProgramDevice", state.program);
  SetActionEnabled("ProgramBoards", state.program);
  SetActionEnabled("Preview", state.preview);
  SetActionEnabled("SpellCheck", state.spellCheck);
  SetActionEnabled("FlashModule", state.flashModule);
  setWindowModified(UnsavedWork(pair));
  if (kind != kChangeSaved) {
    for (TsDrawGrid* grid : {grid1_, grid2_}) {
      // Keep the current cell on a row that exists.
      if (grid->Row() >= grid->RowCount()) grid->SetCurrentCell(grid->Col(), grid->RowCount() - 1);
      grid->SetDocument(grid->Document());
    }
  }
}

// Describes one cell to ComputeEditState and passes the answer on to the text and command actions.
// Grid rows are one ahead of document indices, because row 0 is not a command: row 3 shows command
// 2.
void TMainForm::UpdateEditState(int documentIndex, int column, int row) {
  if (!ready_) return;
  const TStrokeArray& document = Document(documentIndex);
  TsDrawGrid* grid = Grid(documentIndex & 1);
  TCellState cell;
  cell.column = column;
  cell.row = row;
  cell.commandCount = document.Count();
  cell.hasTextEditor = grid->InplaceEditor() != nullptr;
  cell.textEditorVisible = grid->EditorVisible();
  cell.storedText = document.GetStoredText(row - 1);
  cell.textClipboardEmpty = edit_.TextClipboard().empty();
  cell.commandClipboardExists = edit_.CommandClipboard().has_value();
  const TEditState state = ComputeEditState(cell);
  SetActionEnabled("InsertSymbol", state.insertSymbol);
  SetActionEnabled("CutText", state.cutText);
  SetActionEnabled("CopyText", state.copyText);
  SetActionEnabled("PasteText", state.pasteText);
  SetActionEnabled("DeleteText", state.deleteText);
  SetActionEnabled("InsertCommand", state.newCommandAtPosition);
  SetActionEnabled("ChangeCommand", state.changeCommand);
  SetActionEnabled("DeleteCommand", state.deleteCommand);
  SetActionEnabled("CutCommand", state.cutCommand);
  SetActionEnabled("CopyCommand", state.copyCommand);
  SetActionEnabled("PasteCommand", state.pasteCommand);
  UpdateUndoEntries();
  RebuildPopupMenu(documentIndex);
}

// ---- grid handlers -----------------------------------------------------------------

bool TMainForm::GridSelectCell(TsDrawGrid& grid, int column, int row) {
  SetActiveDocument(grid.Tag());
  rememberedColumn_ = column;
  rememberedRow_ = row;
  UpdateEditState(activeDocument_, column, row);
  // Hidden first, so that a box left over from another row does not linger when the new cell shows
  // none.
  commandBox_->hide();
  const TStrokeArray& document = Document(activeDocument_);
  const int count = document.Count();
  // The parameter length is looked up only for rows that hold a command. With three commands, row
  // 3 reads code 2, while row 4 passes 0 without touching the document.
  const TCellSelection selection =
      SelectCell(column, row, count, row >= 1 && row <= count ? document.ParamLengthOf(document.GetCode(row - 1)) : 0);
  if (selection.showCommandBox) ShowCommandBox(grid, row);
  if (selection.allowed) {
    rememberedColumn_ = selection.rememberedColumn;
    grid.SetEditingOption(selection.editing);
    boardPanel_->PlayFrom(grid.Tag(), row - 1);
  }
  grid.viewport()->update();
  return selection.allowed;
}

// Lays the box over the row's operation cell and selects that row's command. Returns false, with
// nothing shown, when the selection rule offers no box there or the cell has no visible area.
bool TMainForm::ShowCommandBox(TsDrawGrid& grid, int row) {
  const TStrokeArray& document = Document(grid.Tag());
  if (!SelectCell(1, row, document.Count(), 0).showCommandBox) return false;
  const QRect cell = grid.CellRect(1, row);
  if (cell.isEmpty()) return false;
  // The cell rectangle is relative to the grid's viewport, while the box is placed in the
  // coordinates of gridPanel_.
  const QPoint topLeft = grid.viewport()->mapTo(gridPanel_, cell.topLeft());
  commandBox_->setGeometry(topLeft.x() + 2, topLeft.y() + 2, cell.width(), cell.height());
  // The empty row of an empty program offers the command a new row gets.
  const int code = row <= document.Count() ? document.GetCode(row - 1) : kRunningString;
  // findData gives -1 for a code that is not in the list; the first entry is then selected instead
  // of none.
  commandBox_->setCurrentIndex(std::max(0, commandBox_->findData(code)));
  // Holds the command index for CommandBoxActivated, which adds 1 to get the grid row back: row 3
  // is stored as 2.
  commandBox_->setProperty("tag", row - 1);
  commandBox_->show();
  commandBox_->raise();
  return true;
}

void TMainForm::OpenCommandList(TsDrawGrid& grid, const QString& typed) {
  grid.HideEditor();
  // From a text cell (the menu entry) the list is that of the row's operation cell.
  if (grid.Col() != 1 && !grid.MoveTo(1, grid.Row())) return;
  SetActiveDocument(grid.Tag());
  rememberedColumn_ = 1;
  rememberedRow_ = grid.Row();
  // The grid keeps the focus: the list hands it back when it closes, chosen or not.
  grid.setFocus();
  if (!ShowCommandBox(grid, grid.Row())) return;
  commandBox_->showPopup();
  // The search needs the list already open, so that typed characters pick a matching entry in it.
  if (!typed.isEmpty()) commandBox_->view()->keyboardSearch(typed);
}

void TMainForm::GridMouseDown(TsDrawGrid& grid, int column, int row, Qt::MouseButton) {
  SetActiveDocument(grid.Tag());
  rememberedColumn_ = column;
  rememberedRow_ = row;
  UpdateEditState(grid.Tag(), rememberedColumn_, rememberedRow_);
}

// The edit state is brought up to date for the clicked cell before the menu opens, so the entries
// fit that cell and not the one used before.
void TMainForm::GridContextPopup(TsDrawGrid& grid, const QPoint& globalPos, int column, int row) {
  SetActiveDocument(grid.Tag());
  rememberedColumn_ = column;
  rememberedRow_ = row;
  UpdateEditState(grid.Tag(), column, row);
  popupMenu_->popup(globalPos);
}

// Turns a choice in the box into an edit of the row it was opened for. The edit is handed to Step
// as a function, together with its kind, so it runs under Step's control and not directly from
// here.
void TMainForm::CommandBoxActivated(int index) {
  if (!commandBox_->isVisible() || index < 0) return;
  commandBox_->hide();
  const int row = commandBox_->property("tag").toInt() + 1;
  TStrokeArray& document = Document(activeDocument_);
  const auto code = static_cast<std::uint8_t>(commandBox_->itemData(index).toInt());
  // On the empty program's row the choice adds the program's first command.
  Step(activeDocument_, document.Count() == 0 ? step::kAddCommand : step::kChangeCommand,
       [&] { TEditCommands::ChangeCommand(document, row, code); });
  Grid(activeDocument_)->setFocus();
  RefreshEditState();
}

// ---- window events ----------------------------------------------------------------

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Catches changes of the grid's width that come without a resize of the window. The event is not
  // consumed and still reaches the grid.
  if (watched == grid1_ && event->type() == QEvent::Resize && ready_) ApplyResizeRule();
  if (watched == gridPanel_) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      // Drag-enter and drag-move events both derive from QDropEvent, so one cast serves for both.
      // A drag without URLs falls through to the base class.
      auto* drag = static_cast<QDropEvent*>(event);
      if (drag->mimeData()->hasUrls()) {
        drag->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      std::vector<std::string> files;
      for (const QUrl& url : drop->mimeData()->urls()) {
        // URLs that are not local files are left out, so the list can be shorter than the drop, or
        // empty.
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
      }
      drop->acceptProposedAction();
      // An error while opening the files ends here; the drop still counts as handled.
      try {
        DropFiles(files);
      } catch (...) {
      }
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Returning true keeps QMainWindow from showing the hint a second time in its own way. Other
// events go on to the base class.
bool TMainForm::event(QEvent* event) {
  // Hints go to the last status panel instead of the platform's status line.
  if (event->type() == QEvent::StatusTip) {
    statusBar_->SetPanelText(4, static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

}  // namespace banvero
