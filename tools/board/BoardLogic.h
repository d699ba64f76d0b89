#pragma once
// A display board as the protocols see it, without any port: bytes in with
// the time they arrived, bytes out with the time they may leave, events for
// every request. The pseudo-terminal simulator and the in-process simulated
// UART both drive it.
#include <memory>
#include <vector>

#include "BoardPeer.h"
#include "BoardState.h"
#include "FrameReceiver.h"
#include "device/lines/SimulatedUart.h"

namespace banvero::board {

class TBoardLogic : public TBoardPeer {
 public:
  explicit TBoardLogic(TBoardOptions options);
  ~TBoardLogic() override;

  void Receive(std::uint8_t byte, TTime at) override;
  void Collect(TTime now, std::vector<TTimedByte>& out) override;
  bool NextWake(TTime& when) const override;

  std::vector<TBoardEvent> TakeEvents() override { return state_.TakeEvents(); }
  bool HasProgram() const { return state_.HasProgram(); }
  const std::vector<std::uint8_t>& Program() const { return state_.Program(); }

 private:
  TBoardState state_;
  std::unique_ptr<TFrameReceiver> receiver_;
};

}  // namespace banvero::board
