#pragma once
// What the board view beside the grid plays: one document's commands on a
// virtual board of its library, from a chosen command on, moving with the
// wall clock, paused or playing. The window only draws the frame and asks
// which command is playing.
#include <memory>
#include <vector>

#include "core/FontStream.h"
#include "core/StrokeArray.h"
#include "core/render/BoardPlayer.h"

namespace banvero {

class TBoardPlay {
 public:
  // Plays the document as it is now from its command `startCommand` (from 0).
  // A document without a library or without commands plays nothing.
  void Load(const TStrokeArray& document, const TFontStream& font, const render::TClockTime& start,
            int startCommand);
  // The same program from another command.
  void StartAt(int command);
  bool Empty() const { return player_ == nullptr || player_->FrameCount() == 0; }

  // Moves on by the wall-clock milliseconds that passed, while playing.
  void Advance(long long milliseconds);
  bool Playing() const { return playing_; }
  void SetPlaying(bool playing) { playing_ = playing; }

  long long FrameIndex() const { return frame_; }
  // The board now; an empty matrix when nothing plays.
  render::TDotMatrix Frame() const;
  // Board size in dots (0 x 0 when nothing is loaded).
  int Width() const { return player_ ? player_->Width() : 0; }
  int Height() const { return player_ ? player_->Height() : 0; }
  // Index of the document's command playing now, -1 when none.
  int PlayingCommand() const;
  // First frame of the command, or of the next one that shows something.
  long long FirstFrameOf(int command) const;

 private:
  std::unique_ptr<render::TBoardPlayer> player_;
  long long frame_ = 0;
  double leftover_ = 0;  // milliseconds not yet a whole frame
  bool playing_ = true;
};

}  // namespace banvero
