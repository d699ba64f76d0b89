// The board view's playing rules on real documents: where a chosen command
// starts, moving with the clock or standing still, and nothing to play.
#include <gtest/gtest.h>

#include "core/CommandCatalogue.h"
#include "core/StrokeArray.h"
#include "core/render/RenderTiming.h"
#include "editor/model/BoardPlay.h"

namespace banvero {
namespace {

class BoardPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_.Reset();
    document_.SetLibrary(0);
    document_.Add(kRunningString, "FIRST");
    document_.Add(1, "");  // a font choice: it shows nothing of its own
    document_.Add(kDelayCode, "2");
    document_.Add(kRunningString, "LAST");
  }
  TFontStream font_;
  TStrokeArray document_;
  render::TClockTime start_;
};

TEST_F(BoardPlayTest, StartsAtTheChosenCommandOrTheNextThatShowsSomething) {
  TBoardPlay play;
  struct Case { int chosen; int playing; };
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{1, 2}}) {
    play.Load(document_, font_, start_, c.chosen);
    EXPECT_EQ(play.PlayingCommand(), c.playing) << "chosen " << c.chosen;
  }
  // The delay starts after the first text has run, and its first frame is the first of it.
  play.Load(document_, font_, start_, 2);
  const long long delayStart = play.FrameIndex();
  ASSERT_GT(delayStart, 0);
  EXPECT_EQ(play.FirstFrameOf(2), delayStart);
  play.StartAt(0);
  play.Advance(render::kFrameMilliseconds * (delayStart - 1));
  EXPECT_EQ(play.PlayingCommand(), 0);
  play.Advance(render::kFrameMilliseconds);
  EXPECT_EQ(play.PlayingCommand(), 2);
}

TEST_F(BoardPlayTest, MovesWithTheClockOnlyWhilePlaying) {
  TBoardPlay play;
  play.Load(document_, font_, start_, 0);
  play.Advance(render::kFrameMilliseconds * 10 + 5);
  EXPECT_EQ(play.FrameIndex(), 10);
  play.Advance(render::kFrameMilliseconds - 5);  // the 5 left over make a whole frame
  EXPECT_EQ(play.FrameIndex(), 11);
  play.SetPlaying(false);
  play.Advance(10000);
  EXPECT_EQ(play.FrameIndex(), 11);
  EXPECT_FALSE(play.Frame().IsBlank()) << "a running text is on the board";
}

// The rows each command of one pass is shown on, in order, once per command.
std::vector<int> PlayedRows(TBoardPlay& play) {
  std::vector<int> rows;
  play.StartAt(0);
  for (int frame = 0; frame == 0 || play.FrameIndex() != 0; ++frame) {
    if (rows.empty() || rows.back() != play.PlayingCommand()) rows.push_back(play.PlayingCommand());
    play.Advance(render::kFrameMilliseconds);
  }
  return rows;
}

// Rows that store nothing (an empty running string) or run into the row
// before them (a second delay, a second running string) must not shift the
// rows after them: each command playing is shown on its own row.
TEST(BoardPlayRowsTest, RowsAfterEmptyOrJoinedCommandsAreTheirOwn) {
  TFontStream font;
  font.Reset();
  TStrokeArray document;
  document.SetLibrary(0);
  document.Add(kRunningString, "FIRST");  // row 0
  document.Add(kRunningString, "");       // row 1: stores nothing
  document.Add(kDelayCode, "2");          // row 2
  document.Add(kDelayCode, "1");          // row 3: one delay with row 2
  document.Add(kRunningString, "MID");    // row 4
  document.Add(kRunningString, "DLE");    // row 5: one running string with row 4
  document.Add(13, "LAST");               // row 6: a text as wide as the line
  TBoardPlay play;
  play.Load(document, font, render::TClockTime{}, 0);
  EXPECT_EQ(PlayedRows(play), (std::vector<int>{0, 2, 4, 6}));

  struct Case { int chosen; int playing; };
  for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 2}, Case{4, 4}, Case{5, 6}, Case{6, 6}}) {
    play.StartAt(c.chosen);
    EXPECT_EQ(play.PlayingCommand(), c.playing) << "chosen " << c.chosen;
  }
}

TEST_F(BoardPlayTest, EmptyOrLibraryLessDocumentsPlayNothing) {
  TBoardPlay play;
  TStrokeArray empty;
  empty.SetLibrary(0);
  play.Load(empty, font_, start_, 0);
  EXPECT_TRUE(play.Empty());
  EXPECT_EQ(play.PlayingCommand(), -1);
  play.Advance(1000);
  EXPECT_EQ(play.FrameIndex(), 0);
  TStrokeArray noLibrary;
  noLibrary.Add(kRunningString, "TEXT");
  play.Load(noLibrary, font_, start_, 0);
  EXPECT_TRUE(play.Empty());
  EXPECT_EQ(play.Frame().Width(), 0);
}

}  // namespace
}  // namespace banvero
