// What a fleet run repeats after a failure, and how: the policy over the facts
// an attempt leaves, and the loop of attempts and waits with a recorded sleep.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device/fleet/FleetRetry.h"
#include "device/fleet/RetryPolicy.h"

namespace banvero::fleet {
namespace {

using std::chrono::milliseconds;

// One row of the policy table: the facts an attempt left and the cause that must come out of them.
// TRetryCause::None means the failure stands and is not repeated.
struct PolicyCase {
  const char* what;
  TAttemptFacts facts;
  TRetryCause expected;
};

// Facts of an attempt whose port did open. Each board is written as three values: its result code,
// whether the line was lost, and whether any of the stream went out. So {1, false, true} is a
// failure with result 1 on a line still there, after sending had begun.
TAttemptFacts Opened(TAttemptKind kind, std::vector<TBoardAttempt> boards, bool wholeRepeat = false) {
  TAttemptFacts facts;
  facts.kind = kind;
  facts.boards = std::move(boards);
  facts.wholeRepeatReplaces = wholeRepeat;
  return facts;
}

// The board list stays empty here, so the open error is the only thing the policy can judge by.
TAttemptFacts NotOpened(TPortErrorKind kind) {
  TAttemptFacts facts;
  facts.opened = false;
  facts.openError = kind;
  return facts;
}

// The board entry equals the one in the row "every board done"; the two rows differ only in the
// settled flag.
TAttemptFacts Settled() {
  TAttemptFacts facts = Opened(TAttemptKind::Program, {{0, false, true}});
  facts.settled = true;
  return facts;
}

TEST(RetryPolicy, RepeatsOnlyWhatCannotLeaveABoardHalfProgrammed) {
  using K = TAttemptKind;
  // Rows share facts on purpose, so that one difference decides. {1, false, true} gives None for a
  // raw program, but NoAnswer once a whole repeat replaces what was sent, and NoAnswer for a read
  // or a clock frame. With several boards the worst one counts: a board cut mid-stream forbids the
  // repeat although the other, silent before its stream, would allow it.
  const std::vector<PolicyCase> cases = {
      {"line held by another program", NotOpened(TPortErrorKind::Busy), TRetryCause::LineBusy},
      {"serial server refused or timed out", NotOpened(TPortErrorKind::Unreachable), TRetryCause::Unreachable},
      {"no such device", NotOpened(TPortErrorKind::Missing), TRetryCause::None},
      {"no rights", NotOpened(TPortErrorKind::NoRights), TRetryCause::None},
      {"bad port name", NotOpened(TPortErrorKind::BadName), TRetryCause::None},
      {"handshake unanswered, nothing of the program sent", Opened(K::Program, {{1, false, false}}),
       TRetryCause::NoAnswer},
      {"raw stream sent, then a failure", Opened(K::Program, {{1, false, true}}), TRetryCause::None},
      {"checked blocks sent, final answer missing", Opened(K::Program, {{1, false, true}}, true),
       TRetryCause::NoAnswer},
      {"line lost before the program", Opened(K::Program, {{1, true, false}}), TRetryCause::None},
      {"board refused the program", Opened(K::Program, {{5, false, true}}, true), TRetryCause::None},
      {"a command the library lacks", Opened(K::Program, {{2, false, false}}), TRetryCause::None},
      {"second board silent before its stream, first done", Opened(K::Program, {{0, false, true}, {1, false, false}}),
       TRetryCause::NoAnswer},
      {"second board cut mid-stream", Opened(K::Program, {{1, false, false}, {1, false, true}}), TRetryCause::None},
      {"both boards given one address", Settled(), TRetryCause::None},
      {"every board done", Opened(K::Program, {{0, false, true}}), TRetryCause::None},
      {"read unanswered", Opened(K::Read, {{1, false, true}}), TRetryCause::NoAnswer},
      {"read cut short", Opened(K::Read, {{3, false, true}}), TRetryCause::NoAnswer},
      {"board holds no program", Opened(K::Read, {{4, false, true}}), TRetryCause::None},
      {"read over a lost line", Opened(K::Read, {{1, true, true}}), TRetryCause::None},
      {"clock frame unanswered", Opened(K::SetTime, {{1, false, true}}), TRetryCause::NoAnswer},
      {"clock over a lost line", Opened(K::SetTime, {{1, true, true}}), TRetryCause::None},
  };
  for (const PolicyCase& c : cases) EXPECT_EQ(RetryCause(c.facts), c.expected) << c.what;
}

// The second argument is the attempt about to be made, so 2 asks for the first wait, which is not
// yet doubled. Attempt 4 waits 1500 * 2 * 2 = 6000 ms. Attempt 21 would come to 1500 * 2^19 ms,
// about nine days, and is held at the limit.
TEST(RetryPolicy, WaitsDoubleFromTheFirstAndStopAtTheLongest) {
  TRetryOptions options;
  options.wait = milliseconds(1500);
  EXPECT_EQ(RetryWait(options, 2), milliseconds(1500));
  EXPECT_EQ(RetryWait(options, 3), milliseconds(3000));
  EXPECT_EQ(RetryWait(options, 4), milliseconds(6000));
  EXPECT_EQ(RetryWait(options, 21), kLongestRetryWait);
  // Doubling zero stays zero, so repeats without a pause remain possible.
  options.wait = milliseconds(0);
  EXPECT_EQ(RetryWait(options, 5), milliseconds(0));
}

// Attempts that fail as scripted, then succeed; the sleeps are recorded, not slept.
class ScriptedAttempts {
 public:
  explicit ScriptedAttempts(std::vector<TRetryCause> failures) : failures_(std::move(failures)) {}
  // Call n fails with "failure n" and the nth scripted cause while the script lasts; later calls
  // succeed. The number in the message lets a test see which attempt's result was kept.
  TAttemptOutcome operator()(const TFleetBoard& board) {
    TAttemptOutcome outcome;
    outcome.result.board = board.name;
    const std::size_t index = made_++;
    if (index < failures_.size()) {
      outcome.result.message = "failure " + std::to_string(index + 1);
      outcome.cause = failures_[index];
    } else {
      outcome.result.ok = true;
      outcome.result.message = "done";
    }
    return outcome;
  }
  // Counts calls, successful ones too. The tests pass the object through std::ref so that the
  // count lands here and not in a copy of the callable.
  std::size_t made_ = 0;

 private:
  std::vector<TRetryCause> failures_;
};

// Both callbacks capture this, so the object must stay alive and in place until the run that uses
// them has returned.
struct Recorded {
  std::vector<milliseconds> sleeps;
  std::vector<int> notedAttempts;
  // What the recorded sleep returns; false plays a stop asked for during the wait.
  bool keepGoing = true;
  TRetrySleep Sleep() {
    return [this](milliseconds wait) {
      sleeps.push_back(wait);
      return keepGoing;
    };
  }
  TRetryReport Report() {
    return [this](const TRetryNote& note) { notedAttempts.push_back(note.attempt); };
  }
};

TFleetBoard Board() {
  TFleetBoard board;
  board.name = "B1";
  return board;
}

// Attempt 1 fails and waits 100 ms, attempt 2 fails and waits 200 ms, attempt 3 succeeds. The wait
// keeps doubling although the cause changes from NoAnswer to LineBusy, and only the two failures
// that are followed by a repeat are noted.
TEST(RunWithRetries, RepeatsSafeFailuresWithGrowingWaitsAndSaysHowManyAttempts) {
  ScriptedAttempts attempts({TRetryCause::NoAnswer, TRetryCause::LineBusy});
  Recorded recorded;
  const TFleetResult result = RunWithRetries(Board(), std::ref(attempts), {3, milliseconds(100)}, recorded.Sleep(),
                                             recorded.Report());
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.attempts, 3);
  EXPECT_EQ(result.message, "done; after 3 attempts");
  EXPECT_EQ(recorded.sleeps, (std::vector<milliseconds>{milliseconds(100), milliseconds(200)}));
  EXPECT_EQ(recorded.notedAttempts, (std::vector<int>{1, 2}));
}

// Five repeats are allowed, yet the cause None uses none of them. The message still gets its
// count, in the singular.
TEST(RunWithRetries, AFailureNotSafeToRepeatStandsAtOnce) {
  ScriptedAttempts attempts({TRetryCause::None});
  Recorded recorded;
  const TFleetResult result = RunWithRetries(Board(), std::ref(attempts), {5, milliseconds(100)}, recorded.Sleep(),
                                             recorded.Report());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(attempts.made_, 1u);
  EXPECT_EQ(result.message, "failure 1; after 1 attempt");
  EXPECT_TRUE(recorded.sleeps.empty());
}

// The option counts repeats, not attempts: 2 repeats make 3 attempts in all.
TEST(RunWithRetries, GivesUpWhenTheRepeatsAreUsedAndKeepsTheLastFailure) {
  ScriptedAttempts attempts({TRetryCause::NoAnswer, TRetryCause::NoAnswer, TRetryCause::NoAnswer});
  Recorded recorded;
  const TFleetResult result = RunWithRetries(Board(), std::ref(attempts), {2, milliseconds(10)}, recorded.Sleep(),
                                             recorded.Report());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.attempts, 3);
  EXPECT_EQ(result.message, "failure 3; after 3 attempts");
  // The last failure is the result, not an attempt about to be repeated.
  EXPECT_EQ(recorded.notedAttempts, (std::vector<int>{1, 2}));
}

// The false from the first sleep ends the run, so the second scripted failure is never reached
// although four repeats were allowed.
TEST(RunWithRetries, AStopDuringAWaitEndsTheRepeats) {
  ScriptedAttempts attempts({TRetryCause::NoAnswer, TRetryCause::NoAnswer});
  Recorded recorded;
  recorded.keepGoing = false;
  const TFleetResult result = RunWithRetries(Board(), std::ref(attempts), {4, milliseconds(10)}, recorded.Sleep());
  EXPECT_EQ(attempts.made_, 1u);
  EXPECT_EQ(result.attempts, 1);
  EXPECT_FALSE(result.ok);
}

// Default options allow no repeats, and then the count is left off; compare "failure 1; after 1
// attempt" above, where repeats were allowed but not used.
TEST(RunWithRetries, WithoutRepeatsAllowedTheMessageIsUnchanged) {
  ScriptedAttempts attempts({TRetryCause::NoAnswer});
  Recorded recorded;
  const TFleetResult result = RunWithRetries(Board(), std::ref(attempts), {}, recorded.Sleep());
  EXPECT_EQ(result.message, "failure 1");
  EXPECT_EQ(result.attempts, 1);
}

// The stop is already asked for when the sleep begins. Five seconds is a loose bound that a slow
// machine can meet and a real ten-minute wait cannot.
TEST(StoppableSleep, ReturnsAtOnceOnceAStopIsAsked) {
  bool asked = true;
  const TFleetStop stop([&asked] { return asked; });
  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(StoppableSleep(&stop)(std::chrono::minutes(10)));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

}  // namespace
}  // namespace banvero::fleet
