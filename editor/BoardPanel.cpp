/*
 * Plays up to two documents, each through its own TBoardPlay, and shows the frames on LED widgets.
 * A document is loaded into its play, each tick advances the plays by the time really passed, and
 * ShowFrames copies frames to the widgets and reports a changed command to the grids. Two timers
 * drive this: one for frames, one that delays reloading after edits. Whatever changes a play or
 * the playing state ends in UpdateTimer, which decides whether frames keep coming.
 */
#include "editor/BoardPanel.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <ctime>

#include "core/render/RenderTiming.h"
#include "editor/BoardLeds.h"

namespace banvero {

TBoardPanel::TBoardPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("BoardPanel");
  playButton_ = new QToolButton(this);
  playButton_->setObjectName("BoardPlayPause");
  playButton_->setAutoRaise(true);
  auto* boards = new QVBoxLayout;
  boards->setContentsMargins(0, 0, 0, 0);
  boards->setSpacing(2);
  for (int i = 0; i < kBoards; ++i) {
    auto* leds = new TBoardLeds(this);
    leds->setObjectName(QStringLiteral("Board%1").arg(i + 1));
    boards->addWidget(leds);
    leds_[static_cast<std::size_t>(i)] = leds;
  }
  leds_[1]->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(playButton_, 0, Qt::AlignTop);
  layout->addLayout(boards, 1);

  frameTimer_.setInterval(render::kFrameMilliseconds);
  frameTimer_.setTimerType(Qt::CoarseTimer);
  connect(&frameTimer_, &QTimer::timeout, this, [this] { Tick(); });
  followTimer_.setSingleShot(true);
  followTimer_.setInterval(kFollowDelayMs);
  connect(&followTimer_, &QTimer::timeout, this, [this] {
    // Only boards marked stale are loaded again, so an edit to one document does not restart the
    // other board.
    for (int i = 0; i < boardCount_; ++i) {
      if (stale_[static_cast<std::size_t>(i)]) LoadBoard(i);
    }
    ShowFrames();
    UpdateTimer();
  });
}

void TBoardPanel::SetBoardCount(int count) {
  boardCount_ = count >= 2 ? 2 : 1;
  leds_[1]->setVisible(boardCount_ == 2);
  Reload();
}

void TBoardPanel::DocumentChanged(int board) {
  if (board < 0 || board >= boardCount_) return;
  stale_[static_cast<std::size_t>(board)] = true;
  // Typing restarts the wait, so the board catches up once the typing pauses.
  followTimer_.start();
}

// A stale board is loaded first, or the command would index the document as it was before the
// edit. Loading also clears the mark, so a pending followTimer_ leaves this board playing from
// here.
void TBoardPanel::PlayFrom(int board, int command) {
  if (board < 0 || board >= boardCount_) return;
  // The grid asks before it moves, so the command comes from the caller, not the grid.
  if (stale_[static_cast<std::size_t>(board)]) LoadBoard(board);
  plays_[static_cast<std::size_t>(board)].StartAt(command);
  ShowFrames();
  UpdateTimer();
}

void TBoardPanel::Reload() {
  for (int i = 0; i < boardCount_; ++i) LoadBoard(i);
  ShowFrames();
  UpdateTimer();
}

void TBoardPanel::LoadBoard(int board) {
  const auto index = static_cast<std::size_t>(board);
  stale_[index] = false;
  if (!DocumentOf || font == nullptr) return;
  const int command = ChosenCommand ? ChosenCommand(board) : 0;
  // A grid without a choice answers -1, which starts the play at command 0.
  plays_[index].Load(DocumentOf(board), *font, render::LocalClock(std::time(nullptr)), std::max(0, command));
  plays_[index].SetPlaying(playing_);
}

void TBoardPanel::Detach() {
  frameTimer_.stop();
  followTimer_.stop();
  DocumentOf = nullptr;
  ChosenCommand = nullptr;
  OnPlayingCommand = nullptr;
  font = nullptr;
}

void TBoardPanel::SetPlaying(bool playing) {
  playing_ = playing;
  for (TBoardPlay& play : plays_) play.SetPlaying(playing);
  UpdateTimer();
}

void TBoardPanel::Tick() {
  // Measured time rather than the nominal interval is passed on, so late ticks of the coarse timer
  // do not slow the boards.
  const long long elapsed = clock_.restart();
  for (int i = 0; i < boardCount_; ++i) plays_[static_cast<std::size_t>(i)].Advance(elapsed);
  ShowFrames();
}

// A board beyond boardCount_ gets an empty frame and command -1, so going from two boards to one
// also clears the second grid's mark. The callback runs only when the command differs from the
// last one reported.
void TBoardPanel::ShowFrames() {
  for (int i = 0; i < kBoards; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const bool used = i < boardCount_;
    leds_[index]->SetFrame(used ? plays_[index].Frame() : render::TDotMatrix());
    const int command = used ? plays_[index].PlayingCommand() : -1;
    if (command != shownCommand_[index]) {
      shownCommand_[index] = command;
      if (OnPlayingCommand) OnPlayingCommand(i, command);
    }
  }
}

void TBoardPanel::UpdateTimer() {
  bool anything = false;
  for (int i = 0; i < boardCount_; ++i) anything = anything || !plays_[static_cast<std::size_t>(i)].Empty();
  const bool run = isVisible() && playing_ && anything;
  if (run && !frameTimer_.isActive()) {
    // Restarted here so that the time spent paused or hidden is not played as one large step.
    clock_.start();
    frameTimer_.start();
  } else if (!run) {
    frameTimer_.stop();
  }
}

void TBoardPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Reload();
}

void TBoardPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  frameTimer_.stop();
  // A hidden board plays nothing, so no grid row is marked as playing.
  for (int i = 0; i < kBoards; ++i) {
    if (shownCommand_[static_cast<std::size_t>(i)] == -1) continue;
    // With -1 stored, the Reload on the next show reports the playing command afresh.
    shownCommand_[static_cast<std::size_t>(i)] = -1;
    if (OnPlayingCommand) OnPlayingCommand(i, -1);
  }
}

}  // namespace banvero
