#include "editor/model/EditCommands.h"

#include <algorithm>

#include "core/CommandCatalogue.h"
#include "editor/model/GridRules.h"

namespace banvero {

bool IsCommandRow(const TStrokeArray& document, int row) { return row >= 1 && row <= document.Count(); }

std::string SelectedPart(const std::string& stored, int start, int length) {
  const std::size_t from = static_cast<std::size_t>(std::clamp(start, 0, static_cast<int>(stored.size())));
  return stored.substr(from, static_cast<std::size_t>(std::max(0, length)));
}

std::string ReplaceSelection(const std::string& stored, int start, int length, const std::string& insertion) {
  const std::size_t from = static_cast<std::size_t>(std::clamp(start, 0, static_cast<int>(stored.size())));
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(0, length)), stored.size() - from);
  std::string result = stored;
  result.replace(from, count, insertion);
  return result;
}

void TEditCommands::Clear() {
  commandClipboard_.reset();
  textClipboard_.clear();
}

// ---- whole commands ------------------------------------------------------------

void TEditCommands::AddNewCommand(TStrokeArray& document) { document.Add(kRunningString, std::string()); }

bool TEditCommands::ChangeCommand(TStrokeArray& document, int row, std::uint8_t code) {
  if (document.Count() == 0 && row == 1) {
    document.Add(code, StoredParameterText(code, std::string()));
    return true;
  }
  if (!IsCommandRow(document, row)) return false;
  const int index = row - 1;
  document.SetCode(index, code);
  const std::string stored = document.GetStoredText(index);
  const std::string sent = StoredParameterText(code, stored);
  if (sent != stored) document.SetStoredText(index, sent);
  return true;
}

bool TEditCommands::NewCommandAtPosition(TStrokeArray& document, int row) {
  if (!IsCommandRow(document, row)) return false;
  document.InsertNew(row - 1);
  return true;
}

bool TEditCommands::DeleteCurrentCommand(TStrokeArray& document, int row, TTextEditorAccess* editor,
                                         bool insertSymbolEnabled) {
  if (editor != nullptr && editor->Exists() && editor->Visible()) {
    // The Delete key belongs to the text being edited.
    editor->PressDelete();
    return false;
  }
  if (insertSymbolEnabled || !IsCommandRow(document, row)) return false;
  document.Delete(row - 1);
  return true;
}

bool TEditCommands::CopyCurrentCommand(const TStrokeArray& document, int row) {
  // The clipboard only ever holds a real command: an empty one would paste a
  // command code no library knows.
  if (!IsCommandRow(document, row)) return false;
  commandClipboard_ = TStrokeCommand{document.GetCode(row - 1), document.GetStoredText(row - 1)};
  return true;
}

bool TEditCommands::CutCurrentCommand(TStrokeArray& document, int row, TTextEditorAccess* editor,
                                      bool insertSymbolEnabled) {
  const bool copied = CopyCurrentCommand(document, row);
  DeleteCurrentCommand(document, row, editor, insertSymbolEnabled);
  return copied;
}

bool TEditCommands::PasteCommand(TStrokeArray& document, int row) const {
  if (!commandClipboard_) return false;
  if (IsCommandRow(document, row)) {
    // The row's command is overwritten, not moved down; the text keeps its board codes.
    document.BeginUpdate();
    document.SetCode(row - 1, commandClipboard_->code);
    document.SetStoredText(row - 1, commandClipboard_->text);
    document.EndUpdate();
  } else {
    document.Add(commandClipboard_->code, commandClipboard_->text);
  }
  return true;
}

// ---- texts -------------------------------------------------------------------------

namespace {
bool EditorWithSelection(const TTextEditorAccess* editor) {
  return editor != nullptr && editor->Exists() && editor->Visible() && editor->HasSelection();
}

// A pasted text is no longer than typing could make it: the board reads a
// command's parameter by its length, and a longer text would run into the
// next command.
std::string BoundToParameter(const TStrokeArray& document, int index, std::string text) {
  const int limit = document.ParamLengthOf(document.GetCode(index));
  if (static_cast<int>(text.size()) > limit) text.resize(static_cast<std::size_t>(std::max(0, limit)));
  return text;
}
}  // namespace

void TEditCommands::CopyText(const TStrokeArray& document, int row, const TTextEditorAccess* editor) {
  const std::string stored = document.GetStoredText(row - 1);
  textClipboard_ = EditorWithSelection(editor)
                       ? SelectedPart(stored, editor->SelectionStart(), editor->SelectionLength())
                       : stored;
}

void TEditCommands::DeleteText(TStrokeArray& document, int row, TTextEditorAccess* editor) {
  if (EditorWithSelection(editor)) {
    // Only the selection goes; the document keeps what the editor still shows.
    // Taken before the editor changes: its change may reach the document on its own.
    const std::string remaining =
        ReplaceSelection(document.GetStoredText(row - 1), editor->SelectionStart(), editor->SelectionLength(), {});
    editor->DeleteSelection();
    if (IsCommandRow(document, row)) document.SetStoredText(row - 1, remaining);
    return;
  }
  if (editor != nullptr && editor->Exists()) editor->SelectAllAndDelete();
  if (IsCommandRow(document, row)) document.SetStoredText(row - 1, std::string());
}

void TEditCommands::CutText(TStrokeArray& document, int row, TTextEditorAccess* editor) {
  CopyText(document, row, editor);
  DeleteText(document, row, editor);
}

void TEditCommands::PasteText(TStrokeArray& document, int row, TTextEditorAccess* editor) const {
  if (!IsCommandRow(document, row)) return;
  const int index = row - 1;
  if (EditorWithSelection(editor)) {
    const std::string stored = document.GetStoredText(index);
    const int start = editor->SelectionStart();
    const int length = editor->SelectionLength();
    editor->DeleteSelection();
    const std::string pasted = ReplaceSelection(stored, start, length, textClipboard_);
    document.SetStoredText(index, BoundToParameter(document, index, pasted));
    editor->SetText(document.GetText(index));
    return;
  }
  document.SetStoredText(index, BoundToParameter(document, index, textClipboard_));
  // A visible editor shows the new text, so the next key press does not bring the old one back.
  if (editor != nullptr && editor->Exists() && editor->Visible()) editor->SetText(document.GetText(index));
}

}  // namespace banvero
