// The about box's balls: where they may be, how fast they go, and that
// thousands of steps never take one over the picture or out of the area.
#include <gtest/gtest.h>

#include <set>

#include "editor/model/AboutSprites.h"

namespace banvero {
namespace {

// Both boxes are half-open, so a ball that only touches the picture does not overlap it: with its
// left side at 88 and a size of 9 it ends at 97, exactly where the picture begins.
bool Overlaps(const TSpriteMotion& s, const TSpriteRect& r) {
  return s.x < r.right && s.x + kSpriteSize > r.left && s.y < r.bottom && s.y + kSpriteSize > r.top;
}

// Works out the bounds and the overlap itself besides asking ValidPosition, so a mistake in that
// rule cannot hide a ball out of place. A failed ASSERT leaves only this helper, so a caller that
// loops has to check HasFatalFailure.
void ExpectInside(const TAboutAnimation& animation, int step) {
  for (const TSpriteMotion& s : animation.Sprites()) {
    ASSERT_TRUE(animation.ValidPosition(s.x, s.y)) << "step " << step << " at " << s.x << "," << s.y;
    ASSERT_FALSE(Overlaps(s, animation.Picture())) << "step " << step;
    ASSERT_GE(s.x, 0);
    ASSERT_GE(s.y, 0);
    ASSERT_LE(s.x + kSpriteSize, animation.AreaWidth());
    ASSERT_LE(s.y + kSpriteSize, animation.AreaHeight());
    // Neither speed may be zero, or a ball would slide along one axis for good.
    ASSERT_TRUE(s.dx >= -3 && s.dx <= 3 && s.dx != 0) << s.dx;
    ASSERT_TRUE(s.dy >= -2 && s.dy <= 2 && s.dy != 0) << s.dy;
  }
}

TEST(AboutSpritesTest, PictureIsCentredInTheArea) {
  const TAboutAnimation animation(1);
  EXPECT_EQ(animation.Picture().left, 97);
  EXPECT_EQ(animation.Picture().top, 38);
  EXPECT_EQ(animation.Picture().right, 185);
  // The area is 137 high, so 77 rows are left over and the odd one goes below: 38 above, 39 under
  // the picture.
  EXPECT_EQ(animation.Picture().bottom, 98);
}

TEST(AboutSpritesTest, ValidPositionsAvoidEdgesAndPicture) {
  const TAboutAnimation animation(1);
  struct Case {
    int x;
    int y;
    bool valid;
  };
  // Each limit is tried from both sides. The last column is 282 - 9 = 273, the last row 137 - 9 =
  // 128; beside the picture 88 and 185 just fit, above and below it 29 and 98.
  for (const Case& c : {Case{0, 0, true}, Case{273, 128, true}, Case{274, 0, false}, Case{0, 129, false},
                        Case{-1, 5, false}, Case{88, 50, true}, Case{89, 50, false}, Case{185, 50, true},
                        Case{184, 50, false}, Case{120, 29, true}, Case{120, 30, false}, Case{120, 98, true},
                        Case{120, 97, false}}) {
    EXPECT_EQ(animation.ValidPosition(c.x, c.y), c.valid) << c.x << "," << c.y;
  }
}

TEST(AboutSpritesTest, TwelveBallsInTheListedColours) {
  const TAboutAnimation animation(7);
  ASSERT_EQ(animation.Sprites().size(), 12u);
  EXPECT_EQ(animation.Sprites().front().colour, 0x0000FFu);
  EXPECT_EQ(animation.Sprites().back().colour, 0x000080u);
  EXPECT_FALSE(animation.DrawMode());
}

TEST(AboutSpritesTest, ThousandsOfStepsKeepEveryBallClearOfPictureAndInsideTheArea) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    TAboutAnimation animation(seed);
    // The starting places must be valid too, before any step has moved a ball.
    ExpectInside(animation, 0);
    for (int step = 1; step <= 5000; ++step) {
      animation.Step();
      ExpectInside(animation, step);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(AboutSpritesTest, BallsKeepMovingAndBounceOffEveryEdge) {
  TAboutAnimation animation(3);
  std::set<int> xs;
  std::set<int> ys;
  bool leftEdge = false;
  bool rightEdge = false;
  bool topEdge = false;
  bool bottomEdge = false;
  for (int step = 0; step < 20000; ++step) {
    animation.Step();
    for (const TSpriteMotion& s : animation.Sprites()) {
      xs.insert(s.x);
      ys.insert(s.y);
      // A ball may turn before it touches the edge: moving 3 at a time it can get no closer than
      // 2, as the next step would end at -1. The other margins follow from the speeds likewise.
      leftEdge |= s.x <= 2;
      rightEdge |= s.x >= animation.AreaWidth() - kSpriteSize - 3;
      topEdge |= s.y <= 1;
      bottomEdge |= s.y >= animation.AreaHeight() - kSpriteSize - 2;
    }
  }
  // Positions are pooled over all the balls, out of 274 possible columns and 129 rows.
  EXPECT_GT(xs.size(), 200u);
  EXPECT_GT(ys.size(), 100u);
  EXPECT_TRUE(leftEdge && rightEdge && topEdge && bottomEdge);
}

TEST(AboutSpritesTest, DoubleClickModeToggles) {
  TAboutAnimation animation(5);
  animation.ToggleDrawMode();
  EXPECT_TRUE(animation.DrawMode());
  animation.ToggleDrawMode();
  EXPECT_FALSE(animation.DrawMode());
}

TEST(AboutSpritesTest, CrowdedAreaStillEndsEveryStep) {
  // An area hardly larger than the picture leaves narrow lanes; every step must still end inside them.
  TAboutAnimation animation(11, 88 + 2 * 10, 60 + 2 * 10);
  // The lanes are 10 wide and a ball is 9, which leaves it two positions across a lane.
  for (int step = 0; step < 2000; ++step) {
    animation.Step();
    for (const TSpriteMotion& s : animation.Sprites()) ASSERT_TRUE(animation.ValidPosition(s.x, s.y)) << step;
  }
}

}  // namespace
}  // namespace banvero
