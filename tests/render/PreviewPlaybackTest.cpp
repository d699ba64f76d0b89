/*
 * Drives a TPreviewPlayback with given milliseconds instead of real time and checks which frame
 * and command it shows after a speed change, a pause and a restart.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "core/render/PreviewPlayback.h"
#include "core/render/RenderTiming.h"

namespace banvero::render::test {
namespace {

TEST(PreviewPlayback, FollowsTheWallClockAtTheChosenSpeed) {
  const TBoardPlayer player = Play(0, {{20, "A"}, {9, "10"}, {255, "B"}});
  TPreviewPlayback playback(player);
  EXPECT_TRUE(playback.Playing());
  playback.Advance(2000);  // past the 36 frames of the flight and its hold
  EXPECT_EQ(playback.FrameIndex(), 2 * kFrameRate);
  EXPECT_EQ(playback.CommandIndex(), 1);
  EXPECT_EQ(playback.Frame(), player.Frame(2 * kFrameRate));

  playback.SetSpeedIndex(4);  // 4x
  // One second at 4x adds four seconds of frames to the two already played.
  playback.Advance(1000);
  EXPECT_EQ(playback.FrameIndex(), 6 * kFrameRate);
  playback.SetSpeedIndex(99);  // ignored
  EXPECT_EQ(playback.SpeedIndex(), 4);

  playback.TogglePlaying();
  // Time that passes while paused must not be caught up later.
  playback.Advance(5000);
  EXPECT_EQ(playback.FrameIndex(), 6 * kFrameRate);

  playback.Restart();
  EXPECT_EQ(playback.FrameIndex(), 0);
  // Restart goes back to the first frame but leaves the pause in force.
  EXPECT_FALSE(playback.Playing());
  EXPECT_EQ(playback.CommandCount(), 3);
}

}  // namespace
}  // namespace banvero::render::test
