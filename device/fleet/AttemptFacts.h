#pragma once
// What a transfer attempt left behind, gathered for the retry policy: the
// outcome of each board and whether any of its program went out on the line.
#include <cstddef>
#include <functional>
#include <vector>

#include "device/fleet/RetryPolicy.h"
#include "device/transfer/TransferCommands.h"
#include "device/transfer/TransferControl.h"

namespace banvero::fleet {

// Watches the frames sent during one command, board by board: the handshake
// asks a board whether it listens, every other frame is part of what it takes.
class TSentWatch {
 public:
  explicit TSentWatch(TTransferControl& control);
  ~TSentWatch();
  TSentWatch(const TSentWatch&) = delete;
  TSentWatch& operator=(const TSentWatch&) = delete;

  // Pass to the command: closes the current board's record when its exchange ends.
  TBoardReport BoardEnded();
  // Whether frames past the handshake went to board `index`; a board the
  // command never reported counts as having had them, to be safe.
  bool SentTo(std::size_t index) const;

 private:
  TTransferControl& control_;
  std::function<void(const TFrameTrace&)> kept_;
  bool current_ = false;
  bool any_ = false;
  std::vector<bool> perBoard_;
};

TAttemptFacts AttemptFactsOf(TAttemptKind kind, int library, const TTransferOutcome& outcome, const TSentWatch* watch);

}  // namespace banvero::fleet
