// The command entries of the Edit menu: add, insert, delete, cut, copy and
// paste whole commands of the active document at the remembered row.
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QApplication>

#include "core/CommandCatalogue.h"
#include "editor/Main.h"

namespace banvero {

namespace {
bool ValidRow(const TStrokeArray& document, int row) { return row >= 1 && row <= document.Count(); }
}  // namespace

void TMainForm::AddNewCommand() {
  TStrokeArray& document = Document(activeDocument_);
  document.Add(kRunningString, std::string());
  TsDrawGrid* grid = Grid(activeDocument_);
  grid->MoveTo(2, document.Count());
}

void TMainForm::NewCommandAtPosition() {
  TStrokeArray& document = Document(activeDocument_);
  if (!ValidRow(document, rememberedRow_)) return;
  document.InsertNew(rememberedRow_ - 1);
}

void TMainForm::DeleteCurrentCommand() {
  TsDrawGrid* grid = Grid(activeDocument_);
  if (grid->EditorVisible()) {
    // The Delete key belongs to the text being edited.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(grid->InplaceEditor(), &press);
    return;
  }
  TStrokeArray& document = Document(activeDocument_);
  if (!ValidRow(document, rememberedRow_)) return;
  document.Delete(rememberedRow_ - 1);
}

void TMainForm::CopyCurrentCommand() {
  if (!commandClipboard_) commandClipboard_.emplace();
  const TStrokeArray& document = Document(activeDocument_);
  if (!ValidRow(document, rememberedRow_)) return;
  commandClipboard_->code = document.GetCode(rememberedRow_ - 1);
  commandClipboard_->text = document.GetStoredText(rememberedRow_ - 1);
  const auto* source = qobject_cast<QAction*>(sender());
  const int menuDocument = source && source->data().isValid() ? source->data().toInt() : 0;
  UpdateEditState(menuDocument, rememberedColumn_, rememberedRow_);
}

void TMainForm::CutCurrentCommand() {
  CopyCurrentCommand();
  DeleteCurrentCommand();
}

void TMainForm::PasteCommand() {
  if (!commandClipboard_) return;
  TStrokeArray& document = Document(activeDocument_);
  if (ValidRow(document, rememberedRow_)) {
    const int index = rememberedRow_ - 1;
    document.SetCode(index, commandClipboard_->code);
    // SetText takes the shown text; turn the stored bytes back into it.
    std::string shown = commandClipboard_->text;
    if (document.FontAt(index) != 2) {
      for (char& c : shown) c = static_cast<char>(document.ToWindows(static_cast<std::uint8_t>(c)));
    }
    document.SetText(index, shown);
  } else {
    document.Add(commandClipboard_->code, commandClipboard_->text);
  }
}

}  // namespace banvero
