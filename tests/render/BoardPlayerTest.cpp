// The player: what the board receives, how long each command plays, and the
// state it leaves for the next one.
#include <gtest/gtest.h>

#include <set>

#include "RenderTestSupport.h"
#include "core/CommandCatalogue.h"
#include "core/render/RenderTiming.h"
#include "core/render/TextPainter.h"

namespace banvero::render::test {
namespace {

// The last frame of the command's scene (after its hold).
TDotMatrix LastFrameOf(const TBoardPlayer& player, int command) {
  // Commands are counted from 0. The walk relies on the frames of one command lying next to each
  // other.
  long long frame = FirstFrameOf(player, command);
  while (frame + 1 < player.FrameCount() && player.CommandAt(frame + 1) == command) ++frame;
  return player.Frame(frame);
}

long long FramesOf(const TBoardPlayer& player, int command) {
  long long count = 0;
  for (long long f = 0; f < player.FrameCount(); ++f) count += player.CommandAt(f) == command;
  return count;
}

// What a text looks like once it stands on the board.
TDotMatrix Standing(int library, const std::string& text) { return LastFrameOf(Play(library, {{20, text}}), 0); }

struct EffectCase {
  int code;
  enum { kShowsNew, kShowsOld, kBlank } end;
};

// GoogleTest finds this by argument type and uses it to print a failing parameter as its code
// instead of raw bytes.
void PrintTo(const EffectCase& c, std::ostream* out) { *out << "code " << c.code; }

class EveryEffect : public ::testing::TestWithParam<std::tuple<int, EffectCase>> {};

// Every entry, exit and rotation effect animates (its frames are not all the
// same) and ends exactly in its final state, which the hold then keeps.
TEST_P(EveryEffect, AnimatesAndEndsInItsFinalState) {
  const auto [library, effect] = GetParam();
  // Command 0 puts OLD on the board, so command 1, the effect under test, has a picture to
  // replace, keep or clear.
  const TBoardPlayer player = Play(library, {{20, "OLD"}, {static_cast<std::uint8_t>(effect.code), "NEW"}});
  const long long first = FirstFrameOf(player, 1);
  const long long frames = FramesOf(player, 1);
  // Guarantees at least one frame before the range checked below, so that range never reaches back
  // to the very first frame of the effect.
  ASSERT_GT(frames, kHoldFrames + 1);

  const TDotMatrix expected = effect.end == EffectCase::kShowsNew   ? Standing(library, "NEW")
                              : effect.end == EffectCase::kShowsOld ? Standing(library, "OLD")
                                                                    : TDotMatrix(player.Width(), player.Height());
  // The range starts one frame before the hold: the last animated frame must already equal the
  // final state. With a 12-frame hold that makes 13 equal frames.
  for (long long f = frames - kHoldFrames - 1; f < frames; ++f)
    EXPECT_EQ(player.Frame(first + f), expected) << "code " << effect.code << " frame " << f;

  // At least two changes of picture: a movement, or a flashing.
  int changes = 0;
  // At f = 0 the comparison is with the last frame of OLD, so a change made by the effect's first
  // frame counts too. Command 0 always supplies that earlier frame.
  for (long long f = 0; f < frames; ++f) changes += player.Frame(first + f) != player.Frame(first + f - 1);
  EXPECT_GE(changes, 2) << "code " << effect.code << " shows no movement";
}

std::vector<EffectCase> EffectCases() {
  std::vector<EffectCase> cases;
  // Codes 13 to 41 are 29 effects; with three libraries the suite has 87 tests. Codes not picked
  // out below end by showing the new text.
  for (int code = 13; code <= 41; ++code) {
    auto end = EffectCase::kShowsNew;
    if (code == 17 || code == 21) end = EffectCase::kBlank;
    if (code == 34 || code == 35 || code == 38 || code == 39) end = EffectCase::kShowsOld;
    cases.push_back({code, end});
  }
  return cases;
}

// 1x12 (8 rows), 2x16 (both lines, 16 rows) and the largest board, 2x32.
INSTANTIATE_TEST_SUITE_P(Renderer, EveryEffect,
                         ::testing::Combine(::testing::Values(0, 1, 7), ::testing::ValuesIn(EffectCases())),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, hence forms such as "library0_code13".
                           return "library" + std::to_string(std::get<0>(info.param)) + "_code" +
                                  std::to_string(std::get<1>(info.param).code);
                         });

TEST(BoardPlayer, TextsArePaddedAndCutAsTheBoardReceivesThem) {
  const TBoardPlayer padded = Play(0, {{20, "HI"}});
  ASSERT_EQ(padded.Commands().size(), 1u);
  EXPECT_EQ(padded.Commands()[0].text, "HI" + std::string(10, ' '));

  // The text has 13 symbols for a board of 12. The first 12 keep the effect, and the thirteenth is
  // played by an additional running-text command.
  const TBoardPlayer overlong = Play(0, {{20, "HELLO WORLD!!"}});
  ASSERT_EQ(overlong.Commands().size(), 2u);
  EXPECT_EQ(overlong.Commands()[0].code, 20);
  EXPECT_EQ(overlong.Commands()[0].text, "HELLO WORLD!");
  EXPECT_EQ(overlong.Commands()[1].code, kRunningString);
  EXPECT_EQ(overlong.Commands()[1].text, "!");
}

TEST(BoardPlayer, CommandsTheLibraryLacksPlayAsRunningText) {
  struct Case {
    int library;
    TBoardCommand command;
    std::string runs;
  };
  const Case cases[] = {
      {3, {47, "-5"}, "-5"},             // ModBus 1x12 has no temperature correction
      {0, {49, "3"}, "3"},               // 1x12 has no erase with effect
      {0, {7, "ignored"}, "ignored"},    // nor line control; its text still reaches the board
      {3, {100, "AB"}, "AB" + std::string(10, ' ')},  // a code without a name is padded like a text command
  };
  for (const Case& c : cases) {
    const TBoardPlayer played = Play(c.library, {c.command});
    // The reference is the same text sent as code 255, so the fallback has to match real running
    // text in both length and picture.
    const TBoardPlayer running = Play(c.library, {{255, c.runs}});
    ASSERT_EQ(played.Commands().size(), 1u) << int(c.command.code);
    EXPECT_EQ(played.Commands()[0].code, kRunningString);
    EXPECT_EQ(played.Commands()[0].text, c.runs);
    // Equal lengths are required first, so that each sampled index means the same moment in both
    // players. Every seventh frame is enough to compare the movement.
    ASSERT_EQ(played.FrameCount(), running.FrameCount());
    for (long long f = 0; f < played.FrameCount(); f += 7) ASSERT_EQ(played.Frame(f), running.Frame(f)) << f;
  }
}

TEST(BoardPlayer, RunningTextCrossesTheBoardAtOneDotPerFrame) {
  const TBoardPlayer player = Play(0, {{255, "AB"}});
  // The text needs 96 frames to cross the board and 16 more for its own two symbols to leave on
  // the left.
  EXPECT_EQ(player.FrameCount(), 96 + 16);
  const TDotMatrix text = TTextPainter(TFontStream()).Paint("AB", 2, 8, {});
  // After 40 frames the text has come 40 dots in from the right edge.
  EXPECT_EQ(player.Frame(39).Crop(56, 0, 16, 8), text);
  // The text's left edge is at 96 - 40 = 56, so the columns before it must still be dark.
  EXPECT_TRUE(player.Frame(39).Crop(0, 0, 56, 8).IsBlank());
  EXPECT_TRUE(player.Frame(player.FrameCount() - 1).IsBlank());
}

TEST(BoardPlayer, DelaysHoldTheBoardAndFollowingDelaysAddUp) {
  const TBoardPlayer player = Play(0, {{20, "A"}, {9, "2"}, {9, "3"}, {45, ""}});
  // The two pauses of 2 and 3 seconds merge into one command of 5, which leaves three commands out
  // of four.
  ASSERT_EQ(player.Commands().size(), 3u);
  EXPECT_EQ(player.Commands()[1].text, "5");
  EXPECT_EQ(FramesOf(player, 1), 5 * kFrameRate);
  // Code 45 without a text holds the board for a full minute.
  EXPECT_EQ(FramesOf(player, 2), 60 * kFrameRate);
  const TDotMatrix standing = Standing(0, "A");
  for (long long f = FirstFrameOf(player, 1); f < player.FrameCount(); f += 50) EXPECT_EQ(player.Frame(f), standing);
}

TEST(BoardPlayer, FramesDependOnlyOnTheirIndexAndThePassRepeats) {
  const std::vector<TBoardCommand> program = {{25, "COMB"}, {14, "RANDOM"}, {36, "TURN"}, {255, "RUN ON"}};
  const TBoardPlayer forward = Play(1, program);
  // A second, fresh player is read from the end, so its frames cannot depend on having been asked
  // for in ascending order. A player that carried state from call to call would differ here.
  const TBoardPlayer backward = Play(1, program);
  std::vector<TDotMatrix> frames;
  for (long long f = 0; f < forward.FrameCount(); ++f) frames.push_back(forward.Frame(f));
  for (long long f = backward.FrameCount() - 1; f >= 0; --f)
    ASSERT_EQ(backward.Frame(f), frames[static_cast<std::size_t>(f)]) << f;
  // An index past the end wraps round: FrameCount() + f shows the same picture as f.
  for (long long f = 0; f < forward.FrameCount(); f += 5)
    ASSERT_EQ(forward.Frame(f + forward.FrameCount()), frames[static_cast<std::size_t>(f)]) << f;
}

TEST(BoardPlayer, StateCommandsTakeNoTimeAndChangeLaterTexts) {
  const TBoardPlayer player = Play(0, {{2, ""}, {5, ""}, {20, "AB"}});
  // Equal lengths show that codes 2 and 5 add no frames of their own.
  EXPECT_EQ(player.FrameCount(), Play(0, {{20, "AB"}}).FrameCount());
  const TDotMatrix expected =
      TTextPainter(TFontStream()).Paint("AB" + std::string(10, ' '), 12, 8, {1, kDotRed, true});
  EXPECT_EQ(player.Frame(player.FrameCount() - 1), expected);
}

TEST(BoardPlayer, LineControlAnimatesOnlyTheSelectedLine) {
  const TBoardPlayer player = Play(1, {{7, ""}, {20, "UP"}, {8, ""}, {23, "DOWN"}});
  // Command 1 is the text UP. Rows 0 to 7 are the upper line that code 7 selects, rows 8 to 15 the
  // lower line that code 8 selects.
  const TDotMatrix upper = LastFrameOf(player, 1).Crop(0, 0, 128, 8);
  // If UP had not been drawn, the comparison below would only prove that a blank line stays blank.
  EXPECT_FALSE(upper.IsBlank());
  for (long long f = FirstFrameOf(player, 3); f < player.FrameCount(); ++f)
    ASSERT_EQ(player.Frame(f).Crop(0, 0, 128, 8), upper) << f;
  EXPECT_EQ(LastFrameOf(player, 3).Crop(0, 8, 128, 8), TTextPainter(TFontStream()).Paint("DOWN", 16, 8, {}));
}

TEST(BoardPlayer, ColourCommandsColourTheTextOnThreeColourBoards) {
  struct Case {
    int code;
    std::uint8_t colour;
  };
  for (const Case c : {Case{6, kDotYellow}, Case{7, kDotRed}, Case{8, kDotGreen}}) {
    const TBoardPlayer player = Play(9, {{static_cast<std::uint8_t>(c.code), ""}, {20, "X"}});
    const TDotMatrix last = player.Frame(player.FrameCount() - 1);
    // Reducing the frame to its distinct dot values catches a stray dot of another colour, and
    // also a board that stayed dark.
    const std::set<std::uint8_t> colours(last.Dots().begin(), last.Dots().end());
    EXPECT_EQ(colours, (std::set<std::uint8_t>{kDotOff, c.colour})) << c.code;
  }
}

TEST(BoardPlayer, TextRotateTurnsTheContentRoundTheBoard) {
  const TBoardPlayer player = Play(6, {{20, "AB"}, {48, "8"}, {48, "-16"}});
  // Eight dots take eight frames, so a rotation moves one dot a frame and has no hold after it.
  EXPECT_EQ(FramesOf(player, 1), 8);
  EXPECT_EQ(LastFrameOf(player, 1), Standing(6, " AB"));
  // 16 dots back to the left wraps the first symbol round to the right edge.
  const TDotMatrix back = LastFrameOf(player, 2);
  // The two turns add up to 8 - 16 = -8 dots. B therefore stands at column 0, and A has wrapped to
  // column 120 of 128.
  const TDotMatrix b = Standing(6, "B");
  EXPECT_EQ(back.Crop(0, 0, 8, 8), b.Crop(0, 0, 8, 8));
  EXPECT_EQ(back.Crop(120, 0, 8, 8), Standing(6, "A").Crop(0, 0, 8, 8));
}

TEST(BoardPlayer, EraseWithEffectClearsTheBoard) {
  for (const char* n : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
    const TBoardPlayer player = Play(6, {{20, "GONE"}, {49, n}});
    ASSERT_EQ(player.Commands().size(), 2u);
    EXPECT_TRUE(player.Frame(player.FrameCount() - 1).IsBlank()) << n;
    // The frame just before the erase must still show the text; otherwise a blank ending would
    // prove nothing.
    EXPECT_EQ(player.Frame(FirstFrameOf(player, 1) - 1), Standing(6, "GONE"));
  }
}

TEST(BoardPlayer, ClockRunsOnFromTheStartTime) {
  const TFontStream font;
  const TBoardPlayer atStart(0, {{44, ""}, {9, "2"}}, font, {2024, 3, 5, 12, 34, 58});
  const TBoardPlayer minuteLater(0, {{44, ""}}, font, {2024, 3, 5, 12, 35, 0});
  const TBoardPlayer earlier(0, {{44, ""}}, font, {2024, 3, 5, 12, 34, 0});
  // 12:34:58 and 12:34:00 give the same picture, so the display leaves out the seconds.
  EXPECT_EQ(atStart.Frame(0), earlier.Frame(0));
  // Two seconds later it is 12:35; the pause after the display keeps the clock going.
  EXPECT_EQ(atStart.Frame(2 * kFrameRate), minuteLater.Frame(0));
  // This frame lies one second into the pause. Whole seconds are compared on both sides so that
  // the blinking colon is in the same phase.
  EXPECT_EQ(atStart.Frame(kClockShowFrames + kFrameRate), minuteLater.Frame(kFrameRate));
  // The colon blinks: dark in the second half of each second.
  const TDotMatrix lit = earlier.Frame(0);
  // At 25 frames a second this is frame 13, or 0.52 s, just past the half where the colon goes
  // dark.
  const TDotMatrix dark = earlier.Frame(kFrameRate / 2 + 1);
  EXPECT_NE(lit, dark);
  // The first five symbols do not change, so the blinking is limited to columns further right.
  EXPECT_EQ(lit.Crop(0, 0, 40, 8), dark.Crop(0, 0, 40, 8));
}

TEST(BoardPlayer, BadStreamsPlayWhatCameBeforeTheFault) {
  const TFontStream font;
  // 1x12 has no colour command 6: the board stops reading there.
  const TBoardPlayer player =
      TBoardPlayer::FromStream(0, {'H', 'I', 0x00, 0x06, 'X', 0x00, 0x00}, font, kTestClock);
  EXPECT_EQ(player.DecodeResult(), kCodecBadFormat);
  // Neither the faulty command nor the X behind it is played, while the text read earlier is kept.
  ASSERT_EQ(player.Commands().size(), 1u);
  EXPECT_EQ(player.Commands()[0].text, "HI");

  const TBoardPlayer empty = TBoardPlayer::FromStream(0, {}, font, kTestClock);
  EXPECT_EQ(empty.FrameCount(), 0);
  // A player without frames still answers for any index: a blank picture in board size, and -1 as
  // the command.
  EXPECT_EQ(empty.Frame(10), TDotMatrix(96, 8));
  EXPECT_EQ(empty.CommandAt(10), -1);
}

TEST(BoardPlayer, HugeProgramsAreCut) {
  TByteStream stream;
  // Each round appends one complete two-byte command, code 10 without text, so the stream holds
  // five commands more than are played.
  for (std::size_t i = 0; i < kMaxPlayedCommands + 5; ++i) stream.insert(stream.end(), {0x00, 10});
  const TBoardPlayer player = TBoardPlayer::FromStream(0, stream, TFontStream(), kTestClock);
  EXPECT_TRUE(player.Truncated());
  EXPECT_EQ(player.Commands().size(), kMaxPlayedCommands);
  // Code 10 lasts a single frame, so the frame count equals the number of commands kept.
  EXPECT_EQ(player.FrameCount(), static_cast<long long>(kMaxPlayedCommands));
}

TEST(BoardPlayer, BoardSizeFollowsTheLibrary) {
  for (int library = 0; library < kLibraryCount; ++library) {
    const TBoardPlayer player = Play(library, {{20, "X"}});
    EXPECT_EQ(player.Width(), LibraryGeometry(library).symbols * 8) << library;
    EXPECT_EQ(player.Height(), LibraryGeometry(library).lines * 8) << library;
    EXPECT_EQ(player.Frame(0).Width(), player.Width());
  }
}

TEST(BoardPlayer, SixteenRowGlyphsFillBothLinesAndShrinkOnOne) {
  TFontStream font;
  // The bytes written below begin at 4096 + 65 * 16 = 5136, one byte for each of the 16 rows of
  // the letter A in the second block of 256 glyphs.
  font.SetSixteenRows(true);
  // A glyph of 16 rows: the top half lit, the bottom half dark.
  for (int row = 0; row < 16; ++row) font.Bytes()[4096 + 0x41 * 16 + row] = row < 8 ? 0xFF : 0x00;
  // Code 3 comes before the text because it switches to the glyphs patched above.
  const TBoardPlayer twoLines(2, {{3, ""}, {20, "A"}}, font, kTestClock);
  const TDotMatrix both = twoLines.Frame(twoLines.FrameCount() - 1);
  EXPECT_EQ(both.Crop(0, 0, 8, 8), TDotMatrix(8, 8, kDotRed));
  EXPECT_TRUE(both.Crop(0, 8, 8, 8).IsBlank());
  const TBoardPlayer oneLine(0, {{3, ""}, {20, "A"}}, font, kTestClock);
  const TDotMatrix half = oneLine.Frame(oneLine.FrameCount() - 1);
  // Sixteen rows are squeezed into eight, so the lit upper half becomes 4 rows and the dark half
  // the other 4.
  EXPECT_EQ(half.Crop(0, 0, 8, 4), TDotMatrix(8, 4, kDotRed));
  EXPECT_TRUE(half.Crop(0, 4, 8, 4).IsBlank());
}

}  // namespace
}  // namespace banvero::render::test
