// The command entries of the Edit menu, run through the shared edit rules
// on the active document at the remembered row.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "core/CodePage.h"
#include "editor/Main.h"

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
  TEditCommands::AddNewCommand(document);
  Grid(activeDocument_)->MoveTo(2, document.Count());
}

void TMainForm::NewCommandAtPosition() { TEditCommands::NewCommandAtPosition(Document(activeDocument_), rememberedRow_); }

void TMainForm::DeleteCurrentCommand() {
  TGridEditorAccess editor(*Grid(activeDocument_));
  TEditCommands::DeleteCurrentCommand(Document(activeDocument_), rememberedRow_, &editor, InsertSymbolEnabled());
}

void TMainForm::CopyCurrentCommand() {
  if (!edit_.CopyCurrentCommand(Document(activeDocument_), rememberedRow_)) return;
  // The entry's document: 0 from the main menu, the grid's from its pop-up menu.
  const auto* source = qobject_cast<QAction*>(sender());
  const int menuDocument = source && source->data().isValid() ? source->data().toInt() : 0;
  UpdateEditState(menuDocument, rememberedColumn_, rememberedRow_);
}

void TMainForm::CutCurrentCommand() {
  TGridEditorAccess editor(*Grid(activeDocument_));
  edit_.CutCurrentCommand(Document(activeDocument_), rememberedRow_, &editor, InsertSymbolEnabled());
}

void TMainForm::PasteCommand() { edit_.PasteCommand(Document(activeDocument_), rememberedRow_); }

}  // namespace banvero
