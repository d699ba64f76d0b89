#pragma once
// Which failed attempts of a board's transfer may be made again, and how long
// to wait before each. A repeat must never leave a board worse off than the
// failure did: a program is repeated only when the board cannot have taken
// part of it, or when its protocol makes a whole repeat replace any part.
#include <chrono>
#include <string>
#include <vector>

#include "device/lines/PortError.h"

namespace banvero::fleet {

enum class TRetryCause {
  None,         // not safe or not worth repeating: the result stands
  NoAnswer,     // the board did not answer (or fell silent while answering a read)
  LineBusy,     // another program held the line
  Unreachable,  // a serial server refused the connection or did not accept it in time
};

// "no answer", "line busy", "connection refused or timed out"; "" for None.
const char* RetryCauseText(TRetryCause cause);

enum class TAttemptKind { Program, SetTime, Read };

// One board of a command (a double board has two) as its attempt ended.
struct TBoardAttempt {
  int result = 0;            // the exchange's result: 0 done, 1 no or wrong answer, 3 read cut short...
  bool lineLost = false;     // the connection closed or the device went away
  bool programSent = false;  // some byte of the program (past the handshake) went out to this board
};

// What an attempt left behind, as far as repeating it is concerned.
struct TAttemptFacts {
  TAttemptKind kind = TAttemptKind::Program;
  bool opened = true;
  TPortErrorKind openError = TPortErrorKind::None;  // when not opened
  std::vector<TBoardAttempt> boards;
  // The protocol checks every frame and starts a program afresh with its
  // first frame, so a board that took part of one drops it on a repeat.
  bool wholeRepeatReplaces = false;
  bool settled = false;  // a fault no repeat mends (both boards of a double board given one address)
};

// Why the attempt may be made again, or None. An attempt in which some board
// succeeded and another failed is repeated only when the failed ones may be;
// the boards that took the whole program then take it again whole.
TRetryCause RetryCause(const TAttemptFacts& facts);

struct TRetryOptions {
  int retries = 0;  // attempts after the first
  std::chrono::milliseconds wait{2000};  // before the first repeat; each later wait doubles
};

inline constexpr int kMaxRetries = 20;
inline constexpr std::chrono::milliseconds kLongestRetryWait{std::chrono::minutes(5)};

// The wait before attempt `next` (2 for the first repeat): the first wait
// doubled for every repeat before, never more than kLongestRetryWait.
std::chrono::milliseconds RetryWait(const TRetryOptions& options, int next);

}  // namespace banvero::fleet
