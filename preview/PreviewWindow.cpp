/*
 * Builds the preview dialog and drives it with a timer. Each tick passes the elapsed time to the
 * playback object, then Show copies its current frame and command to the board and the label. The
 * buttons and the speed box change only the playback state; the pictures come from the player that
 * the window owns. All of this runs on the GUI thread through Qt signals.
 */
#include "PreviewWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "BoardView.h"
#include "PreviewTexts.h"
#include "core/DeviceLibrary.h"
#include "core/render/RenderTiming.h"

namespace banvero::preview {

// The playback object is built from *player_, so player_ must stay declared before playback_ in
// the class: members are initialised in declaration order and destroyed in reverse.
TPreviewWindow::TPreviewWindow(std::unique_ptr<render::TBoardPlayer> player, TCommandNameFunc commandName,
                               int language, QWidget* parent)
    : QDialog(parent), player_(std::move(player)), playback_(*player_), commandName_(commandName), language_(language) {
  setObjectName("previewWindow");
  setWindowTitle(QString::fromUtf8(Text(TText::Title, language)) + " - " +
                 QString::fromUtf8(LibraryEnglishName(player_->Library())));

  board_ = new TBoardView(this);
  board_->setObjectName("board");
  board_->setAccessibleName(QString::fromUtf8(Text(TText::Board, language)));

  playPause_ = new QPushButton(this);
  playPause_->setObjectName("playPause");
  auto* restart = new QPushButton(QString::fromUtf8(Text(TText::Restart, language)), this);
  restart->setObjectName("restart");
  auto* speed = new QComboBox(this);
  speed->setObjectName("speed");
  // The position in this list is the speed index handed to SetSpeedIndex, so the entries must keep
  // the order of kPreviewSpeeds.
  for (double factor : render::kPreviewSpeeds) speed->addItem(QString::number(factor) + QString::fromUtf8("×"));
  // Selected before the signal is connected below, so this initial choice does not reach the
  // playback object.
  speed->setCurrentIndex(render::kNormalSpeedIndex);
  command_ = new QLabel(this);
  command_->setObjectName("command");
  command_->setAccessibleName(QString::fromUtf8(Text(TText::Command, language)));
  command_->setMinimumWidth(280);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QString::fromUtf8(Text(TText::Close, language)), QDialogButtonBox::RejectRole);

  auto* controls = new QHBoxLayout;
  controls->addWidget(playPause_);
  controls->addWidget(restart);
  auto* speedLabel = new QLabel(QString::fromUtf8(Text(TText::Speed, language)), this);
  speedLabel->setBuddy(speed);
  speed->setAccessibleName(speedLabel->text());
  controls->addWidget(speedLabel);
  controls->addWidget(speed);
  controls->addWidget(command_, 1);
  controls->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(board_, 1);
  layout->addLayout(controls);

  connect(playPause_, &QPushButton::clicked, this, [this] {
    playback_.TogglePlaying();
    // Tick does not refresh this caption, so each change of the playing state made here has to do
    // it.
    UpdatePlayButton();
  });
  connect(restart, &QPushButton::clicked, this, [this] {
    playback_.Restart();
    // Shows the start at once instead of waiting for the next tick.
    Show();
  });
  connect(speed, &QComboBox::currentIndexChanged, this, [this](int index) { playback_.SetSpeedIndex(index); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(&timer_, &QTimer::timeout, this, &TPreviewWindow::Tick);

  UpdatePlayButton();
  Show();
  // The clock must be running before the first tick, since Tick calls restart() on it.
  clock_.start();
  timer_.start(render::kFrameMilliseconds);
}

void TPreviewWindow::Tick() {
  // restart() returns the milliseconds since the previous tick and begins anew, so a late timer
  // event passes on its real delay. The timer also runs during a pause, so resuming never hands
  // over the whole pause as one step.
  playback_.Advance(clock_.restart());
  Show();
}

void TPreviewWindow::Show() {
  board_->SetFrame(playback_.Frame());
  const int index = playback_.CommandIndex();
  // A negative index means there is no current command; it must not reach the array access below.
  if (index < 0) {
    command_->setText(QString::fromUtf8(Text(TText::Empty, language_)));
    return;
  }
  const std::uint8_t code = player_->Commands()[static_cast<std::size_t>(index)].code;
  const char* name = commandName_ != nullptr ? commandName_(code) : nullptr;
  // Index 2 of 12 reads "3/12" followed by the name, or by the numeric code when the host gives no
  // name. The name is inserted last so that a percent sign in it is not taken for a placeholder.
  command_->setText(QString("%1/%2  %3")
                        .arg(index + 1)
                        .arg(playback_.CommandCount())
                        .arg(name != nullptr ? QString::fromUtf8(name) : QString::number(code)));
}

void TPreviewWindow::UpdatePlayButton() {
  playPause_->setText(QString::fromUtf8(Text(playback_.Playing() ? TText::Pause : TText::Play, language_)));
}

}  // namespace banvero::preview
