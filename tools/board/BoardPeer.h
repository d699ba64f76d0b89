#pragma once
// What a line's far end is to the pseudo-terminal server: one board, or a bus
// of boards that all hear every byte.
#include <vector>

#include "BoardTypes.h"
#include "device/lines/SimulatedUart.h"

namespace banvero::board {

class TBoardPeer : public TUartPeer {
 public:
  // The next moment the peer has something to do on its own (send, give up a frame).
  virtual bool NextWake(TTime& when) const = 0;
  virtual std::vector<TBoardEvent> TakeEvents() = 0;
};

}  // namespace banvero::board
