/*
 * Passes each received byte to every board and merges what the boards send back into one stream
 * ordered by time. The boards share no state; the bus adds only the merging, the earliest wake
 * time and the board's address on events. addresses_ and boards_ run in parallel, so an index
 * means the same board in both.
 */
#include "BoardBus.h"

#include <algorithm>

namespace banvero::board {

TBoardBus::TBoardBus(const TBoardOptions& options, const std::vector<int>& addresses) : addresses_(addresses) {
  for (const int address : addresses) {
    TBoardOptions own = options;
    own.address = address;
    boards_.push_back(std::make_unique<TBoardLogic>(std::move(own)));
  }
}

void TBoardBus::Receive(std::uint8_t byte, TTime at) {
  for (auto& board : boards_) board->Receive(byte, at);
}

void TBoardBus::Collect(TTime now, std::vector<TTimedByte>& out) {
  collected_.clear();
  for (auto& board : boards_) board->Collect(now, collected_);
  // Each board's bytes are in time order; on the shared line they interleave by time.
  std::stable_sort(collected_.begin(), collected_.end(),
                   [](const TTimedByte& a, const TTimedByte& b) { return a.at < b.at; });
  out.insert(out.end(), collected_.begin(), collected_.end());
}

bool TBoardBus::NextWake(TTime& when) const {
  bool any = false;
  for (const auto& board : boards_) {
    TTime due;
    if (!board->NextWake(due)) continue;
    // when is overwritten by the first board that has something due, so its incoming value does
    // not matter.
    when = any ? std::min(when, due) : due;
    any = true;
  }
  return any;
}

std::vector<TBoardEvent> TBoardBus::TakeEvents() {
  std::vector<TBoardEvent> all;
  for (std::size_t i = 0; i < boards_.size(); ++i) {
    for (TBoardEvent& event : boards_[i]->TakeEvents()) {
      if (boards_.size() > 1) event.board = addresses_[i];
      all.push_back(std::move(event));
    }
  }
  return all;
}

}  // namespace banvero::board
