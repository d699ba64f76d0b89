#pragma once
// Protocol-5C on the board: address, 16-bit length, kind 0x01, service byte
// (bit 7 set for the clock), the body and a 16-bit byte sum, high byte first.
#include <vector>

#include "FrameReceiver.h"

namespace banvero::board {

class TReceiver5C : public TFrameReceiver {
 public:
  using TFrameReceiver::TFrameReceiver;
  void Receive(std::uint8_t byte, TTime at) override;
  void Expire(TTime now) override;
  bool Deadline(TTime& when) const override;

 private:
  bool HeaderPlausible() const;
  void Complete(TTime at);

  std::vector<std::uint8_t> frame_;
  TTime last_{};
};

}  // namespace banvero::board
