#pragma once
// TBoardPanel: the board view under the grids. It plays each document of
// the window on its own board (one, or two one above the other for a double
// board), from the command chosen in its grid, and follows the documents'
// changes shortly after they happen. It runs a timer only while it is shown,
// playing and has something to play.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "core/FontStream.h"
#include "core/StrokeArray.h"
#include "editor/model/BoardPlay.h"

class QToolButton;

namespace banvero {

class TBoardLeds;

class TBoardPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBoards = 2;
  // Edits are gathered for this long before the boards play them.
  static constexpr int kFollowDelayMs = 150;

  explicit TBoardPanel(QWidget* parent = nullptr);

  // What the panel plays: the window's documents and font, and the command
  // each grid has chosen (from 0; -1 for none).
  std::function<const TStrokeArray&(int board)> DocumentOf;
  std::function<int(int board)> ChosenCommand;
  const TFontStream* font = nullptr;
  // The command playing on a board changed (-1: none).
  std::function<void(int board, int command)> OnPlayingCommand;

  void SetBoardCount(int count);
  int BoardCount() const { return boardCount_; }
  // A document changed: its board plays it again shortly, from the chosen command.
  void DocumentChanged(int board);
  // The grid chose another command: the board plays from there at once.
  void PlayFrom(int board, int command);
  // Plays every board again from its chosen command now (a new library, a new font).
  void Reload();

  // Stops playing and forgets the window's documents, grids and font (the window is going).
  void Detach();

  void SetPlaying(bool playing);
  bool Playing() const { return playing_; }
  void TogglePlaying() { SetPlaying(!playing_); }
  // The button that plays or pauses (it shows the window's action).
  QToolButton* PlayButton() const { return playButton_; }

  TBoardLeds* Leds(int board) const { return leds_[static_cast<std::size_t>(board & 1)]; }
  const TBoardPlay& Play(int board) const { return plays_[static_cast<std::size_t>(board & 1)]; }
  bool TimerRunning() const { return frameTimer_.isActive(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Tick();
  void LoadBoard(int board);
  void ShowFrames();
  void UpdateTimer();

  int boardCount_ = 1;
  bool playing_ = true;
  std::array<TBoardPlay, kBoards> plays_;
  std::array<TBoardLeds*, kBoards> leds_{};
  std::array<bool, kBoards> stale_{};
  std::array<int, kBoards> shownCommand_{-1, -1};
  QToolButton* playButton_ = nullptr;
  QTimer frameTimer_;
  QTimer followTimer_;
  QElapsedTimer clock_;
};

}  // namespace banvero
