#include "device/fleet/RetryPolicy.h"

#include <algorithm>

#include "device/protocols/ReadParser.h"

namespace banvero::fleet {

namespace {

constexpr int kNoAnswer = 1;

TRetryCause OpenCause(TPortErrorKind kind) {
  switch (kind) {
    case TPortErrorKind::Busy: return TRetryCause::LineBusy;
    case TPortErrorKind::Unreachable: return TRetryCause::Unreachable;
    default: return TRetryCause::None;  // a missing device or a bad name does not mend itself
  }
}

// A failed board whose repeat is safe. A lost line is not "no answer": the
// device or connection went away, and what it took is unknown.
bool Repeatable(const TAttemptFacts& facts, const TBoardAttempt& board) {
  if (board.lineLost) return false;
  switch (facts.kind) {
    case TAttemptKind::Read:
      // Reading leaves the board as it was; a read cut short is read again.
      return board.result == kNoAnswer || board.result == kReadCutShort;
    case TAttemptKind::SetTime:
      // A clock frame sent again sets the same clock again.
      return board.result == kNoAnswer;
    case TAttemptKind::Program:
      // A raw stream cut off would be continued by the repeat's bytes.
      return board.result == kNoAnswer && (!board.programSent || facts.wholeRepeatReplaces);
  }
  return false;
}

}  // namespace

const char* RetryCauseText(TRetryCause cause) {
  switch (cause) {
    case TRetryCause::None: return "";
    case TRetryCause::NoAnswer: return "no answer";
    case TRetryCause::LineBusy: return "line busy";
    case TRetryCause::Unreachable: return "connection refused or timed out";
  }
  return "";
}

TRetryCause RetryCause(const TAttemptFacts& facts) {
  if (!facts.opened) return OpenCause(facts.openError);
  if (facts.settled) return TRetryCause::None;
  bool anyFailed = false;
  for (const TBoardAttempt& board : facts.boards) {
    if (board.result == 0) continue;
    if (!Repeatable(facts, board)) return TRetryCause::None;
    anyFailed = true;
  }
  return anyFailed ? TRetryCause::NoAnswer : TRetryCause::None;
}

std::chrono::milliseconds RetryWait(const TRetryOptions& options, int next) {
  auto wait = std::max(options.wait, std::chrono::milliseconds(0));
  for (int attempt = 2; attempt < next && wait < kLongestRetryWait; ++attempt) wait *= 2;
  return std::min(wait, kLongestRetryWait);
}

}  // namespace banvero::fleet
