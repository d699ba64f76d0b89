#pragma once
// The time a program takes on the line, predicted without sending it: the
// bytes each exchange puts on the line at the line's rate (ten bits a byte),
// the protocol's fixed pauses and the waits for the board's answers; boards
// of one line one after another, lines side by side as the fleet runs them.
#include <cstdint>
#include <string>
#include <vector>

namespace banvero::fleet {

// One board's program exchange as the wire sees it.
struct TWireShape {
  long long bytes = 0;    // sent and answered, both directions
  long long pauseMs = 0;  // fixed pauses and answer waits
};

struct TWireBoard {
  int library = 0;
  int address = 1;
  int answerMs = 50;  // the wait before an answer is taken
  std::vector<std::uint8_t> stream;  // the command stream the board gets
  // A double board's second board, when it gets a stream of its own.
  bool hasSecond = false;
  int address2 = 0;
  std::vector<std::uint8_t> secondStream;
};

TWireShape ProgramWireShape(const TWireBoard& board);

// bytes × 10 / baud plus the pauses, in seconds; 0 for a rate of 0.
double WireSeconds(const TWireShape& shape, int baud);

// A line of the plan: its boards (indexes into the planned list) in order,
// when the fleet starts it (seconds after the run began) and how long it takes.
struct TLinePlan {
  std::string line;
  std::vector<std::size_t> boards;
  double start = 0;
  double seconds = 0;
};

// The lines in the order they first appear, each taken by the first of
// `workers` to come free, as the fleet runner takes them. `lineOfBoard` and
// `seconds` are per board.
std::vector<TLinePlan> ScheduleLines(const std::vector<std::string>& lineOfBoard, const std::vector<double>& seconds,
                                     int workers);

// The whole run's predicted length: the latest end of any line.
double PlannedSeconds(const std::vector<TLinePlan>& lines);

}  // namespace banvero::fleet
