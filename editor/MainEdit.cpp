// The entries of the Edit menu, run through the shared edit rules on the
// active document at the remembered row, and Insert Symbol.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "core/CodePage.h"
#include "editor/Main.h"
#include "editor/SelectUnit.h"
#include "editor/model/GridRules.h"
#include "editor/model/SymbolPicker.h"

namespace banvero {

namespace {

// The grid's in-place editor as the edit rules see it.
class TGridEditorAccess : public TTextEditorAccess {
 public:
  explicit TGridEditorAccess(TsDrawGrid& grid) : grid_(grid) {}
  bool Exists() const override { return grid_.InplaceEditor() != nullptr; }
  bool Visible() const override { return grid_.EditorVisible(); }
  bool HasSelection() const override { return Exists() && Editor().hasSelectedText(); }
  int SelectionStart() const override { return Exists() ? Editor().selectionStart() : 0; }
  int SelectionLength() const override { return Exists() ? Editor().selectionLength() : 0; }
  void DeleteSelection() override {
    if (Exists()) Editor().del();
  }
  void SelectAllAndDelete() override {
    if (!Exists()) return;
    Editor().selectAll();
    Editor().del();
  }
  void PressDelete() override {
    if (!Exists()) return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&Editor(), &press);
  }
  void SetText(const std::string& windowsText) override {
    if (Exists()) Editor().setText(QString::fromStdString(Win1251ToUtf8(windowsText)));
  }

 private:
  QLineEdit& Editor() const { return *grid_.InplaceEditor(); }
  TsDrawGrid& grid_;
};

}  // namespace

bool TMainForm::InsertSymbolEnabled() const {
  const QAction* action = Action("InsertSymbol");
  return action != nullptr && action->isEnabled();
}

void TMainForm::AddNewCommand() {
  TStrokeArray& document = Document(activeDocument_);
  Step(activeDocument_, step::kAddCommand, [&] { TEditCommands::AddNewCommand(document); });
  Grid(activeDocument_)->MoveTo(2, document.Count());
}

void TMainForm::NewCommandAtPosition() {
  Step(activeDocument_, step::kInsertCommand,
       [&] { TEditCommands::NewCommandAtPosition(Document(activeDocument_), rememberedRow_); });
}

void TMainForm::ChangeCommandClick() { OpenCommandList(*Grid(activeDocument_), QString()); }

void TMainForm::DeleteCurrentCommand() {
  TGridEditorAccess editor(*Grid(activeDocument_));
  // With the editor open the key deletes a character: that is typing, not a command step.
  Step(activeDocument_, editor.Visible() ? step::kTyping : step::kDeleteCommand, [&] {
    TEditCommands::DeleteCurrentCommand(Document(activeDocument_), rememberedRow_, &editor, InsertSymbolEnabled());
  });
}

void TMainForm::CopyCurrentCommand() {
  if (!edit_.CopyCurrentCommand(Document(activeDocument_), rememberedRow_)) return;
  // The entry's document: 0 from the main menu, the grid's from its pop-up menu.
  UpdateEditState(menuDocument_, rememberedColumn_, rememberedRow_);
}

void TMainForm::CutCurrentCommand() {
  TGridEditorAccess editor(*Grid(activeDocument_));
  Step(activeDocument_, editor.Visible() ? step::kTyping : step::kCutCommand, [&] {
    edit_.CutCurrentCommand(Document(activeDocument_), rememberedRow_, &editor, InsertSymbolEnabled());
  });
}

void TMainForm::PasteCommand() {
  Step(activeDocument_, step::kPasteCommand, [&] { edit_.PasteCommand(Document(activeDocument_), rememberedRow_); });
}

// ---- texts ---------------------------------------------------------------------------

// The text entries change what the others may do (a text to paste, a text to copy).
void TMainForm::RefreshEditState() { UpdateEditState(activeDocument_, rememberedColumn_, rememberedRow_); }

void TMainForm::CopyText() {
  TGridEditorAccess editor(*Grid(activeDocument_));
  edit_.CopyText(Document(activeDocument_), rememberedRow_, &editor);
  RefreshEditState();
}

void TMainForm::CutText() {
  TGridEditorAccess editor(*Grid(activeDocument_));
  Step(activeDocument_, step::kCutText, [&] { edit_.CutText(Document(activeDocument_), rememberedRow_, &editor); });
  RefreshEditState();
}

void TMainForm::PasteText() {
  TGridEditorAccess editor(*Grid(activeDocument_));
  Step(activeDocument_, step::kPasteText, [&] {
    TStrokeArray& document = Document(activeDocument_);
    edit_.PasteText(document, rememberedRow_, &editor);
    // A text pasted onto a number shows the number it will send (the editor does so when it closes).
    const int index = rememberedRow_ - 1;
    if (!Grid(activeDocument_)->EditorVisible() && index >= 0 && index < document.Count()) {
      const std::string stored = document.GetStoredText(index);
      const std::string sent = StoredParameterText(document.GetCode(index), stored);
      if (sent != stored) document.SetStoredText(index, sent);
    }
  });
  RefreshEditState();
}

void TMainForm::DeleteText() {
  TGridEditorAccess editor(*Grid(activeDocument_));
  Step(activeDocument_, step::kDeleteText,
       [&] { TEditCommands::DeleteText(Document(activeDocument_), rememberedRow_, &editor); });
  RefreshEditState();
}

// ---- Insert Symbol -------------------------------------------------------------------

void TMainForm::InsertSymbolClick() {
  TsDrawGrid* grid = Grid(activeDocument_);
  QLineEdit* editor = grid->InplaceEditor();
  if (editor == nullptr) return;
  const int caret = InsertCaretPosition(static_cast<int>(editor->text().size()), editor->hasSelectedText(),
                                        editor->cursorPosition());
  const TStrokeArray& document = Document(activeDocument_);
  const int table = PickerTableAtRow(document, rememberedRow_);
  int code = 0;
  {
    TSelectForm picker(glyphs_, table, Library(), look_.filledPart, this);
    picker.SetSymbolNames(
        [&](int symbol) { return QString::fromStdString(Win1251ToUtf8(InsertedSymbolText(document, table, symbol))); });
    toolWindow_ = &picker;
    picker.exec();
    toolWindow_ = nullptr;
    if (picker.Chosen()) code = picker.ChosenCode();
  }
  const std::string inserted = InsertedSymbolText(document, table, code);
  if (inserted.empty()) return;
  // The character goes in as if typed, so the edit limit and the document follow as usual.
  if (grid->EditorVisible()) {
    editor->deselect();
    editor->setCursorPosition(caret);
  }
  // The symbol is a step of its own, not part of the typing around it.
  history_[static_cast<std::size_t>(activeDocument_ & 1)].Seal();
  Step(activeDocument_, step::kInsertSymbol, [&] { grid->TypeText(QString::fromStdString(Win1251ToUtf8(inserted))); });
  history_[static_cast<std::size_t>(activeDocument_ & 1)].Seal();
}

}  // namespace banvero
