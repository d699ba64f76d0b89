#pragma once
// One protocol family's frame reader on the board's side of the line.
#include <cstdint>

#include "BoardState.h"

namespace banvero::board {

class TFrameReceiver {
 public:
  explicit TFrameReceiver(TBoardState& state) : state_(state) {}
  virtual ~TFrameReceiver() = default;

  virtual void Receive(std::uint8_t byte, TTime at) = 0;
  // A frame begun and then left silent for too long is abandoned (and reported).
  virtual void Expire(TTime now) = 0;
  // The moment Expire has something to do, if a frame is open.
  virtual bool Deadline(TTime& when) const = 0;

 protected:
  TBoardState& state_;
};

}  // namespace banvero::board
