// Accessible names of the main window's controls that show no text of their
// own (boxes, grids, the status bar), in the interface language.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include "core/Translation.h"
#include "editor/Main.h"
#include "editor/sGrids.h"
#include "editor/sStatusBar.h"

namespace banvero {

namespace {
QString T(const char* english) { return QString::fromStdString(Tr(english)); }

// A combo box is named by the label it is the buddy of (on Linux its own
// accessible name is its current entry). The tool bar shows no labels, so
// each box gets one that stays hidden.
void LabelFor(QComboBox& box, const QString& text) {
  const QString name = box.objectName() + QStringLiteral("Label");
  auto* label = box.parentWidget()->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
  if (label == nullptr) {
    label = new QLabel(box.parentWidget());
    label->setObjectName(name);
    label->setBuddy(&box);
    label->hide();
  }
  label->setText(text);
  box.setAccessibleName(text);
}
}  // namespace

void TMainForm::NameForAccessibility() {
  toolBar_->setAccessibleName(T("Tool Bar"));
  LabelFor(*addressD1_, T("Device Address"));
  LabelFor(*addressD2_, T("Device Address of the Second Board"));
  grid1_->setAccessibleName(T("Commands"));
  grid2_->setAccessibleName(T("Commands of the Second Board"));
  commandBox_->setAccessibleName(T("Operation"));
  statusBar_->setAccessibleName(T("Status Bar"));
  for (TsDrawGrid* grid : {grid1_, grid2_}) {
    if (QLineEdit* editor = grid->InplaceEditor()) editor->setAccessibleName(T("Text"));
  }
}

}  // namespace banvero
