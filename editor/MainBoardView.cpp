// The board view under the grids: created with the window, shown or hidden
// from the Setup menu (remembered in the settings), fed with the documents,
// the chosen commands and the font, and showing in the grid which command
// the board is playing.
#include <QAction>
#include <QLayout>
#include <QToolButton>

#include "core/DeviceLibrary.h"
#include "core/Translation.h"
#include "editor/BoardPanel.h"
#include "editor/Main.h"
#include "editor/ResourceIcon.h"
#include "shell/sIni.h"

namespace banvero {

namespace {
QString T(const char* english) { return QString::fromStdString(Tr(english)); }
}  // namespace

void TMainForm::CreateBoardView() {
  boardPanel_ = new TBoardPanel(centralWidget());
  boardPanel_->DocumentOf = [this](int board) -> const TStrokeArray& { return Document(board); };
  boardPanel_->ChosenCommand = [this](int board) { return Grid(board)->Row() - 1; };
  boardPanel_->font = &fontStream_;
  boardPanel_->OnPlayingCommand = [this](int board, int command) {
    Grid(board)->SetPlayingRow(command >= 0 ? command + 1 : -1);
  };
  boardPanel_->PlayButton()->setDefaultAction(Action("PlayPause"));
  boardPanel_->hide();
  centralWidget()->layout()->addWidget(boardPanel_);
  // The play key works wherever the focus is in the window.
  addAction(Action("PlayPause"));
  connect(Action("PlayPause"), &QAction::triggered, this, [this] {
    boardPanel_->TogglePlaying();
    UpdatePlayEntry();
  });
  connect(Action("BoardView"), &QAction::toggled, this, [this](bool shown) {
    ShowBoardView(shown);
    if (ready_) ini_->WriteInteger("Common", "BoardView", shown ? 1 : 0);
  });
  UpdatePlayEntry();
}

void TMainForm::ShowBoardView(bool shown) {
  boardPanel_->setVisible(shown);
  Action("PlayPause")->setEnabled(shown);
}

void TMainForm::UpdatePlayEntry() {
  QAction* play = Action("PlayPause");
  const bool playing = boardPanel_->Playing();
  const QString text = playing ? T("Pause the Board View") : T("Play the Board View");
  play->setText(text);
  play->setToolTip(text);
  play->setStatusTip(text);
  play->setIcon(ResourceIcon(playing ? QStringLiteral("pause") : QStringLiteral("play")));
}

}  // namespace banvero
