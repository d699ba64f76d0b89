#pragma once
// What the preview window shows and how its buttons act: the board at the
// playing position, moving on with the wall clock at a chosen speed, paused
// or restarted. The window only draws the frame and forwards its buttons.
#include <array>

#include "BoardPlayer.h"

namespace banvero::render {

inline constexpr std::array<double, 5> kPreviewSpeeds{0.25, 0.5, 1.0, 2.0, 4.0};
inline constexpr int kNormalSpeedIndex = 2;

class TPreviewPlayback {
 public:
  explicit TPreviewPlayback(const TBoardPlayer& player) : player_(player) {}

  // Moves on by the wall-clock milliseconds that passed, times the speed, while playing.
  void Advance(long long milliseconds);
  void SetPlaying(bool playing) { playing_ = playing; }
  bool Playing() const { return playing_; }
  void TogglePlaying() { playing_ = !playing_; }
  // Back to the first frame; playing or paused as before.
  void Restart() { boardMilliseconds_ = 0; }
  // One of kPreviewSpeeds by index; other indexes are ignored.
  void SetSpeedIndex(int index);
  int SpeedIndex() const { return speedIndex_; }

  long long FrameIndex() const;
  TDotMatrix Frame() const { return player_.Frame(FrameIndex()); }
  // Index into the player's commands of the command playing now, -1 if none.
  int CommandIndex() const { return player_.CommandAt(FrameIndex()); }
  // "3/12" style position of the command among the played commands.
  int CommandCount() const { return static_cast<int>(player_.Commands().size()); }

 private:
  const TBoardPlayer& player_;
  double boardMilliseconds_ = 0;
  bool playing_ = true;
  int speedIndex_ = kNormalSpeedIndex;
};

}  // namespace banvero::render
