// The fleet runner: boards of one line one after another, lines side by side,
// each result reported once and returned in list order.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "device/fleet/FleetRunner.h"

namespace banvero::fleet {
namespace {

// Exercises RunFleet with small jobs that note what they did instead of talking to boards. Board
// and Done make the list entries and results, and Overlap is shared by the jobs to count how many
// run at once. A job calls Enter, waits or sleeps so that an overlap can show, and then calls
// Leave; the test reads the highest counts after RunFleet has returned. Other tests cover the
// number of workers, a stop during a run and a job that throws.
TFleetBoard Board(const std::string& name, const std::string& port, int address) {
  TFleetBoard board;
  board.name = name;
  board.port = port;
  board.address = address;
  return board;
}

TFleetResult Done(const TFleetBoard& board, bool ok) {
  TFleetResult result;
  result.board = board.name;
  result.port = board.port;
  result.address = board.address;
  result.ok = ok;
  return result;
}

// Records how many jobs run at once, in all and per line.
class Overlap {
 public:
  // One lock covers the counts and their maxima, so a peak cannot slip by between two jobs. With
  // one job on A and one on B, running_ is 2 while both entries of perPort_ are 1, so most_
  // becomes 2 and mostOnOnePort_ stays 1.
  void Enter(const std::string& port) {
    std::lock_guard lock(mutex_);
    ++running_;
    ++perPort_[port];
    most_ = std::max(most_, running_);
    mostOnOnePort_ = std::max(mostOnOnePort_, perPort_[port]);
    started_.insert(port);
    changed_.notify_all();
  }
  // Leaves started_ alone: a line counts as started even after its job has ended, so a waiter that
  // wakes late still sees it.
  void Leave(const std::string& port) {
    std::lock_guard lock(mutex_);
    --running_;
    --perPort_[port];
  }
  // Waits (generously) until a job of each of `ports` lines has started.
  bool AwaitLines(std::size_t ports) {
    std::unique_lock lock(mutex_);
    // The mutex is released during the wait, so other jobs can enter. On a timeout the result is
    // false, which turns lines that run one after another into a failed check instead of a hang.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return started_.size() >= ports; });
  }
  // Read without the lock, so call these once the jobs have ended.
  int Most() const { return most_; }
  int MostOnOnePort() const { return mostOnOnePort_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int running_ = 0;
  int most_ = 0;
  int mostOnOnePort_ = 0;
  std::map<std::string, int> perPort_;
  std::set<std::string> started_;
};

TEST(FleetRunner, LinesRunSideBySideAndABusOneBoardAtATime) {
  // The lines are interleaved on purpose: boards finish in another order than they are listed, so
  // the results have to be put back in list order.
  const std::vector<TFleetBoard> boards = {Board("a1", "A", 1), Board("b1", "B", 1), Board("a2", "A", 2),
                                           Board("c1", "C", 1), Board("a3", "A", 3), Board("b2", "B", 2)};
  Overlap overlap;
  std::atomic<bool> allLinesMet{true};
  // The vector has no lock of its own, so the test relies on reports being made one at a time.
  std::vector<std::string> order;
  const auto results = RunFleet(
      boards,
      [&](const TFleetBoard& board) {
        overlap.Enter(board.port);
        // The first board of every line waits for the other lines: only side-by-side lines get past.
        if (board.address == 1 && !overlap.AwaitLines(3)) allLinesMet = false;
        overlap.Leave(board.port);
        // The failure of a2 must not keep a3, on the same bus, from running.
        return Done(board, board.name != "a2");
      },
      [&](const TFleetResult& result) { order.push_back(result.board); });
  EXPECT_TRUE(allLinesMet) << "the three lines did not run at the same time";
  EXPECT_EQ(overlap.MostOnOnePort(), 1) << "two boards of one bus ran at once";
  // Exactly three, since each first board stays in its job until all three lines have started.
  EXPECT_EQ(overlap.Most(), 3);
  ASSERT_EQ(results.size(), boards.size());
  for (std::size_t i = 0; i < boards.size(); ++i) {
    EXPECT_EQ(results[i].board, boards[i].name) << "results come in list order";
    EXPECT_EQ(results[i].ok, boards[i].name != "a2");
  }
  ASSERT_EQ(order.size(), boards.size()) << "one report per board";
  // Reports of one bus come in list order.
  std::vector<std::string> busA;
  for (const std::string& name : order) {
    // The order is fixed within a bus alone; reports of B and C may fall anywhere between those of
    // A.
    if (name[0] == 'a') busA.push_back(name);
  }
  EXPECT_EQ(busA, (std::vector<std::string>{"a1", "a2", "a3"}));
}

TEST(FleetRunner, WorkersAreBoundedAndPortKeysJoinLines) {
  std::vector<TFleetBoard> boards;
  // Six different ports could use six workers, so a peak of two or less comes from the limit
  // passed as the last number.
  for (int i = 0; i < 6; ++i) boards.push_back(Board("p" + std::to_string(i), "port" + std::to_string(i), 1));
  Overlap overlap;
  RunFleet(
      boards,
      [&](const TFleetBoard& board) {
        overlap.Enter("all");
        // The sleep keeps the job running long enough for another one to overlap with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        overlap.Leave("all");
        return Done(board, true);
      },
      {}, 2);
  EXPECT_LE(overlap.Most(), 2);

  // COM3 and the device it maps to are one line.
  Overlap sameLine;
  // The two port names differ, but the key function gives both the same key. Eight workers are
  // allowed, and still the boards must run in turn.
  RunFleet(
      {Board("x", "COM3", 1), Board("y", "/dev/ttyUSB0", 2)},
      [&](const TFleetBoard& board) {
        sameLine.Enter("line");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sameLine.Leave("line");
        return Done(board, true);
      },
      {}, 8, [](const TFleetBoard&) { return std::string("/dev/ttyUSB0"); });
  EXPECT_EQ(sameLine.Most(), 1);
}

TEST(FleetRunner, WorkersDefaultToOnePerLineUpToTheBound) {
  // A request of 0 leaves the choice to the number of lines, with at least one worker even for no
  // lines. A request is itself capped by the lines and by kMaxFleetWorkers: 8 asked for 3 lines
  // gives 3.
  struct Case {
    std::size_t lines;
    int requested;
    int workers;
  };
  const Case cases[] = {
      {20, 0, 20},   // twenty buses: twenty workers, so no bus waits for another
      {1, 0, 1},     {0, 0, 1},  {200, 0, kMaxFleetWorkers},
      {20, 4, 4},    // --jobs still decides
      {3, 8, 3},     // never more workers than lines
      {200, 100, kMaxFleetWorkers},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FleetWorkerCount(c.lines, c.requested), c.workers) << c.lines << " lines, " << c.requested << " asked";
  }

  // Twelve lines by default: every line's board runs while the others do.
  std::vector<TFleetBoard> boards;
  for (int i = 0; i < 12; ++i) boards.push_back(Board("b" + std::to_string(i), "line" + std::to_string(i), 1));
  Overlap overlap;
  std::atomic<bool> allLinesMet{true};
  RunFleet(
      boards,
      [&](const TFleetBoard& board) {
        overlap.Enter(board.port);
        // Each job stays until all twelve lines have started, so fewer than twelve workers would
        // run into the timeout.
        if (!overlap.AwaitLines(boards.size())) allLinesMet = false;
        overlap.Leave(board.port);
        return Done(board, true);
      },
      {});
  EXPECT_TRUE(allLinesMet) << "some line waited for another";
}

TEST(FleetRunner, AfterAStopNoBoardStartsAndEveryBoardHasAResult) {
  // One bus: the stop comes while its first board runs; that board finishes, the others never start.
  const std::vector<TFleetBoard> boards = {Board("a1", "A", 1), Board("a2", "A", 2), Board("a3", "A", 3)};
  std::atomic<bool> asked{false};
  const TFleetStop stop([&] { return asked.load(); });
  std::vector<std::string> ran;
  std::vector<std::string> reported;
  const auto results = RunFleet(
      boards,
      [&](const TFleetBoard& board) {
        ran.push_back(board.name);
        // Asking from inside the first job fixes the moment: a1 is already running, and a2 cannot
        // have started on the same bus.
        asked = true;
        return Done(board, true);
      },
      [&](const TFleetResult& result) { reported.push_back(result.board); }, 0, {}, &stop);
  EXPECT_EQ(ran, (std::vector<std::string>{"a1"}));
  EXPECT_EQ(reported, (std::vector<std::string>{"a1", "a2", "a3"})) << "a report for every board";
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[0].ok) << "the board in flight keeps its own result";
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_FALSE(results[i].ok);
    // Boards that were not started still get a result with their own name, and are reported like
    // the others.
    EXPECT_EQ(results[i].message, "interrupted");
    EXPECT_EQ(results[i].board, boards[i].name);
  }
}

TEST(FleetRunner, AStopCutsOnlyAfterItsGrace) {
  std::atomic<bool> asked{false};
  // Both stops watch the same flag and differ in their grace alone. Once the flag is set, an
  // hour's grace leaves CutDue false while a grace of zero makes it true at once.
  const TFleetStop patient([&] { return asked.load(); }, std::chrono::hours(1));
  const TFleetStop hasty([&] { return asked.load(); }, std::chrono::milliseconds(0));
  EXPECT_FALSE(patient.Requested());
  EXPECT_FALSE(hasty.CutDue()) << "nothing was asked";
  asked = true;
  EXPECT_TRUE(patient.Requested());
  EXPECT_FALSE(patient.CutDue()) << "within the grace";
  EXPECT_TRUE(hasty.CutDue());
}

TEST(FleetRunner, AJobThatThrowsIsAFailedBoardAndTheOthersGoOn) {
  // Both boards share line A, so the second one shows that the line's remaining work survives the
  // exception. The job returned no result, so the name and the message are filled in from the
  // board and the exception text.
  const auto results = RunFleet({Board("bad", "A", 1), Board("good", "A", 2)}, [](const TFleetBoard& board) {
    if (board.name == "bad") throw std::runtime_error("out of memory");
    return Done(board, true);
  }, {});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0].ok);
  EXPECT_EQ(results[0].message, "out of memory");
  EXPECT_EQ(results[0].board, "bad");
  EXPECT_TRUE(results[1].ok);
  EXPECT_TRUE(RunFleet({}, [](const TFleetBoard& b) { return Done(b, true); }, {}).empty());
}

}  // namespace
}  // namespace banvero::fleet
