// Frames of chosen programs against golden dot patterns in tests/render/data.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"

namespace banvero::render::test {
namespace {

// One picture to compare: the program to play, and the command and offset that pick a single frame
// out of it.
struct GoldenCase {
  // Serves both as the file name of the golden pattern and as the test name, so it must be unique
  // and hold only letters, digits and underscores.
  const char* name;
  const char* description;
  int library;
  std::vector<TBoardCommand> commands;
  // Counted from 0 as CommandAt reports it, with commands that only set a line or colour counted
  // too. It can go past the list: HELLO WORLD!! is one command, but its 13th byte does not fit on
  // 12 symbols and plays as command 1.
  int command;       // which command's frames
  // Counted from 0, so the "7th frame" of a description is offset 6.
  long long offset;  // from its first frame; -1 is its last frame
};

const std::vector<GoldenCase>& Cases() {
  // Built on the first call, so the table does not depend on the order in which static objects of
  // different files are set up.
  static const std::vector<GoldenCase> cases = {
      {"fly_in_first", "1x12, Fly to screen from right HELLO, first frame", 0, {{20, "HELLO"}}, 0, 0},
      {"fly_in_last", "1x12, Fly to screen from right HELLO, last frame", 0, {{20, "HELLO"}}, 0, -1},
      {"fly_out_middle", "1x12, Fly from screen to Left after HELLO, 7th frame", 0, {{20, "HELLO"}, {21, ""}}, 1, 6},
      {"scroll_down_first", "1x12, Scroll string down NEW over OLD, first frame", 0, {{20, "OLD"}, {23, "NEW"}}, 1, 0},
      {"scroll_down_middle", "1x12, Scroll string down NEW over OLD, 8th frame", 0, {{20, "OLD"}, {23, "NEW"}}, 1, 7},
      {"scroll_up_middle", "1x12, Scroll string up NEW over OLD, 8th frame", 0, {{20, "OLD"}, {24, "NEW"}}, 1, 7},
      {"comb_middle", "1x12, Comb replace NEW over OLD, 6th frame", 0, {{20, "OLD"}, {25, "NEW"}}, 1, 5},
      {"fence_middle", "1x12, Fence replace NEW over OLD, 8th frame", 0, {{20, "OLD"}, {22, "NEW"}}, 1, 7},
      {"expand_middle", "1x12, Expand string from center CENTRE, 10th frame", 0, {{18, "CENTRE"}}, 0, 9},
      {"close_middle", "1x12, Close to center from sides CLOSE, 10th frame", 0, {{19, "CLOSE"}}, 0, 9},
      {"running_after_100", "1x12, Running string RUN after 100 frames", 0, {{255, "RUN"}}, 0, 99},
      {"running_after_40", "1x12, Running string RUN after 40 frames", 0, {{255, "RUN"}}, 0, 39},
      {"padded_text", "1x12, Fly to screen from right HI (padded to 12), last frame", 0, {{20, "HI"}}, 0, -1},
      {"overlong_text", "1x12, Fly to screen from right HELLO WORLD!! (13 bytes), last frame", 0,
       {{20, "HELLO WORLD!!"}}, 0, -1},
      {"overlong_rest_running", "1x12, the 13th byte of HELLO WORLD!! runs on, 50th frame of it", 0,
       {{20, "HELLO WORLD!!"}}, 1, 49},
      {"unsupported_as_running", "ModBus 1x12 lacks Temperature Correction: -5 runs, 50th frame", 3,
       {{47, "-5"}}, 0, 49},
      {"two_lines_upper_lower", "2x16, Upper Line UP, Bottom Line DOWN, last frame", 1,
       {{7, ""}, {20, "UP"}, {8, ""}, {20, "DOWN"}}, 3, -1},
      {"both_lines_double_height", "2x8, Fly to screen from right AB on both lines, last frame", 2, {{20, "AB"}}, 0,
       -1},
      {"green_flash_first", "3-colour 1x16, Green Color, Flash fill GO, first frame", 9, {{8, ""}, {13, "GO"}}, 1,
       0},
      {"green_flash_last", "3-colour 1x16, Green Color, Flash fill GO, last frame", 9, {{8, ""}, {13, "GO"}}, 1,
       -1},
      {"yellow_text", "3-colour 1x16, Yellow Color, Blink SUN, last frame", 9, {{6, ""}, {15, "SUN"}}, 1, -1},
      {"clock_time", "1x12, Display Time at 12:34:56, first frame", 0, {{44, ""}}, 0, 0},
      {"clock_date", "1x12, Display date 05.03.2024", 0, {{12, ""}}, 0, 0},
      {"temperature_corrected", "1x12, Temperature Correction -5, Display Temperature", 0, {{47, "-5"}, {43, ""}}, 1,
       0},
      {"inverse_text", "1x12, Inverse On, Fly to screen from right AB, last frame", 0, {{5, ""}, {20, "AB"}}, 1, -1},
      {"typewriter_middle", "1x12, TypeWriter mode TYPE, 10th frame", 0, {{16, "TYPE"}}, 0, 9},
      {"rotation_edge_on", "1x12, Horizontal string rotation of AB, quarter turn", 0, {{20, "AB"}, {35, ""}}, 1, 5},
      {"rotation_mirrored", "1x12, Horizontal string rotation of AB, half turn", 0, {{20, "AB"}, {35, ""}}, 1, 11},
      {"vertical_rotation_middle", "1x12, Vert. rotation symbols with replace AB to CD, 4th frame", 0,
       {{20, "AB"}, {41, "CD"}}, 1, 3},
      {"balloon_up_middle", "1x16, Balloon up scroll BALLOON, 11th frame", 6, {{29, "BALLOON"}}, 0, 10},
      {"arc_down_middle", "1x16, Arc down scroll ARC SCROLL, 13th frame", 6, {{26, "ARC SCROLL"}}, 0, 12},
      {"drop_right_middle", "1x12, Drop symbols from Right side DROP, 7th frame", 0, {{30, "DROP"}}, 0, 6},
      {"lift_left_middle", "1x12, Lift symbols from Left side LIFT, 7th frame", 0, {{33, "LIFT"}}, 0, 6},
      {"font2_pictograms", "1x12, Select Font 2, bytes 01 02 03, last frame", 0, {{3, ""}, {20, "\x01\x02\x03"}},
       1, -1},
      {"erase_with_effect_3", "1x16, Erase with Effect 3 (scroll down out) after BYE, 6th frame", 6,
       {{20, "BYE"}, {49, "3"}}, 1, 5},
  };
  return cases;
}

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.description; }

// Carries one row of the table into each test, so a differing pattern is reported under its own
// name and the other cases still run.
class GoldenFrame : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFrame, MatchesPattern) {
  const GoldenCase& c = GetParam();
  // Play fixes the clock at 12:34:56 on 5 March 2024, which keeps the time and date patterns the
  // same on every run.
  const TBoardPlayer player = Play(c.library, c.commands);
  // Gives -1 when the command plays no frame; the check below stops the test before that could be
  // used as a frame number.
  const long long first = FirstFrameOf(player, c.command);
  ASSERT_GE(first, 0) << "command " << c.command << " plays no frame";
  long long frame = first + c.offset;
  // A negative offset asks for the last frame. The search steps on from the first frame while the
  // next one still belongs to the same command: if command 1 plays frames 36 to 50, it stops at
  // 50. The limit on FrameCount ends it when the command is the last of the program.
  if (c.offset < 0) {
    frame = first;
    while (frame + 1 < player.FrameCount() && player.CommandAt(frame + 1) == c.command) ++frame;
  }
  // An offset beyond the command's end would land in the next command and compare the wrong
  // picture; this reports the bad table row instead.
  ASSERT_EQ(player.CommandAt(frame), c.command);
  ExpectGolden(c.name, c.description, player.Frame(frame));
}

// Without the name function the tests would be numbered, and inserting a row would renumber all
// those after it.
INSTANTIATE_TEST_SUITE_P(Renderer, GoldenFrame, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace banvero::render::test
