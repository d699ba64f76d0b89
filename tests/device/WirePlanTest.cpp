// The predicted wire time of a program: bytes and pauses per protocol family,
// and lines scheduled over the fleet's workers.
#include <gtest/gtest.h>

#include <vector>

#include "device/fleet/WirePlan.h"

namespace banvero::fleet {
namespace {

std::vector<std::uint8_t> Bytes(std::size_t count) { return std::vector<std::uint8_t>(count, 0x41); }

struct ShapeCase {
  const char* what;
  TWireBoard board;
  long long bytes;
  long long pauseMs;
};

TWireBoard Board(int library, std::size_t stream, int address = 1) {
  TWireBoard board;
  board.library = library;
  board.address = address;
  board.answerMs = 50;
  board.stream = Bytes(stream);
  return board;
}

TWireBoard Double(int library, std::size_t main, std::size_t second) {
  TWireBoard board = Board(library, main);
  board.hasSecond = true;
  board.address2 = 2;
  board.secondStream = Bytes(second);
  return board;
}

TEST(WirePlan, EachProtocolPutsItsFramesAndPausesOnTheLine) {
  const std::vector<ShapeCase> cases = {
      // handshake out and back, stream; 50 after the handshake, the answer wait and its silence, 3 before the stream
      {"simple, answered handshake", Board(0, 100), 3 + 3 + 100, 50 + 50 + 20 + 3},
      // no answer to wait for: a fixed 60 instead
      {"simple, RS-485 board that never answers", Board(10, 100), 3 + 100, 50 + 60 + 3},
      // one block: 11-byte header, 10 data bytes padded to 12, CRC; the final answer of 8
      {"ModBus, one block", Board(3, 10), 11 + 12 + 2 + 8, 50 + 50 + 20},
      {"ModBus broadcast, no final answer", Board(3, 10, 0), 11 + 12 + 2, 50},
      {"Protocol-5C, one frame", Board(12, 100), 5 + 100 + 2, 0},
      {"double board, both halves", Double(4, 100, 50), (3 + 100) + (3 + 50), 113 + 100 + 113},
      {"a single board ignores a second stream", Double(0, 100, 50), 3 + 3 + 100, 123},
  };
  for (const ShapeCase& c : cases) {
    const TWireShape shape = ProgramWireShape(c.board);
    EXPECT_EQ(shape.bytes, c.bytes) << c.what;
    EXPECT_EQ(shape.pauseMs, c.pauseMs) << c.what;
  }
}

TEST(WirePlan, SecondsAreTenBitsABytePlusThePauses) {
  EXPECT_DOUBLE_EQ(WireSeconds({960, 0}, 9600), 1.0);
  EXPECT_DOUBLE_EQ(WireSeconds({240, 250}, 2400), 1.25);
  EXPECT_DOUBLE_EQ(WireSeconds({240, 250}, 0), 0.0);
}

TEST(WirePlan, BoardsOfALineFollowEachOtherAndLinesGoToTheFirstFreeWorker) {
  const std::vector<std::string> lines = {"A", "B", "A", "C"};
  const std::vector<double> seconds = {1.0, 0.5, 2.0, 4.0};

  const std::vector<TLinePlan> two = ScheduleLines(lines, seconds, 2);
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(two[0].line, "A");
  EXPECT_EQ(two[0].boards, (std::vector<std::size_t>{0, 2}));
  EXPECT_DOUBLE_EQ(two[0].start, 0.0);
  EXPECT_DOUBLE_EQ(two[0].seconds, 3.0);
  EXPECT_DOUBLE_EQ(two[1].start, 0.0);
  EXPECT_DOUBLE_EQ(two[2].start, 0.5) << "C waits for the worker that finished B";
  EXPECT_DOUBLE_EQ(PlannedSeconds(two), 4.5);

  const std::vector<TLinePlan> one = ScheduleLines(lines, seconds, 1);
  EXPECT_DOUBLE_EQ(one[2].start, 3.5);
  EXPECT_DOUBLE_EQ(PlannedSeconds(one), 7.5);
  EXPECT_DOUBLE_EQ(PlannedSeconds(ScheduleLines({}, {}, 4)), 0.0);
}

}  // namespace
}  // namespace banvero::fleet
