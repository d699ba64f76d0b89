// Undo and Redo: each document's history is told of every change, edits the
// window knows by name are bracketed as one step, and the Edit entries show
// which step they take back or make again.
#include <QAction>

#include "core/Translation.h"
#include "editor/BoardPanel.h"
#include "editor/Main.h"

namespace banvero {

namespace {
QString T(const char* english) { return QString::fromStdString(Tr(english)); }
}  // namespace

void TMainForm::Step(int documentIndex, const char* name, const std::function<void()>& edit) {
  const auto index = static_cast<std::size_t>(documentIndex & 1);
  TEditHistory& history = history_[index];
  history.Begin(name);
  try {
    edit();
  } catch (...) {
    history.End(documents_[index]);
    UpdateUndoEntries();
    throw;
  }
  history.End(documents_[index]);
  UpdateUndoEntries();
}

void TMainForm::DocumentChanged(int documentIndex, int kind) {
  const auto index = static_cast<std::size_t>(documentIndex & 1);
  TStrokeArray& document = documents_[index];
  if (kind == kChangeContent) {
    history_[index].Observe(document);
    if (boardPanel_ != nullptr) boardPanel_->DocumentChanged(documentIndex & 1);
  }
  // A successful save (and a step back to the saved state) is the history's saved state.
  if (kind == kChangeSaved && !document.Modified()) history_[index].MarkSaved(document);
}

void TMainForm::ResetHistories() {
  for (std::size_t i = 0; i < documents_.size(); ++i) history_[i].Reset(documents_[i]);
  UpdateUndoEntries();
}

void TMainForm::UpdateUndoEntries() {
  QAction* undo = Action("Undo");
  QAction* redo = Action("Redo");
  if (undo == nullptr || redo == nullptr) return;
  const TEditHistory& history = History(activeDocument_);
  undo->setEnabled(history.CanUndo());
  redo->setEnabled(history.CanRedo());
  const QString undoText =
      history.CanUndo() ? T("Undo %1").arg(T(history.UndoName().c_str())) : T("Undo");
  const QString redoText =
      history.CanRedo() ? T("Redo %1").arg(T(history.RedoName().c_str())) : T("Redo");
  undo->setText(undoText);
  undo->setStatusTip(undoText);
  redo->setText(redoText);
  redo->setStatusTip(redoText);
}

void TMainForm::ApplyHistory(bool undo) {
  const int documentIndex = activeDocument_;
  TEditHistory& history = history_[static_cast<std::size_t>(documentIndex & 1)];
  TsDrawGrid* grid = Grid(documentIndex);
  // An open editor would show the text as it was before the step.
  grid->HideEditor();
  const int at = undo ? history.UndoIndex() : history.RedoIndex();
  TStrokeArray& document = Document(documentIndex);
  if (undo ? history.Undo(document) : history.Redo(document)) {
    // The grid goes to where the step was, so the user sees what came back.
    if (at >= 0 && document.Count() > 0) {
      const int row = std::min(at, document.Count() - 1) + 1;
      grid->SetCurrentCell(grid->Col(), row);
      if (row < grid->TopRow() || row >= grid->TopRow() + grid->VisibleRowCount()) grid->SetTopRow(row);
      rememberedRow_ = row;
    }
    UpdateCommandState(kChangeContent);
  }
  UpdateEditState(documentIndex, rememberedColumn_, rememberedRow_);
}

void TMainForm::UndoClick() { ApplyHistory(true); }

void TMainForm::RedoClick() { ApplyHistory(false); }

}  // namespace banvero
