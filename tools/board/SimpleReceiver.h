#pragma once
// The simple protocol on the board: handshakes 0xCC, 0xCC + address and "$"
// (program), "4" (read) or "D" (clock); the raw stream up to its end marker;
// eight clock bytes; a read answered with the stored program in bursts.
#include <vector>

#include "FrameReceiver.h"

namespace banvero::board {

class TSimpleReceiver : public TFrameReceiver {
 public:
  using TFrameReceiver::TFrameReceiver;
  void Receive(std::uint8_t byte, TTime at) override;
  void Expire(TTime now) override;
  bool Deadline(TTime& when) const override;

 private:
  enum class State { Idle, Lead, Address, Program, Clock };
  void Request(std::uint8_t request, TTime at);
  void Answer(std::uint8_t status, TTime at);
  void ServeProgram(TTime at);
  void FinishProgram(TTime at);
  void FinishClock(TTime at);
  TBoardEvent Event(const char* name) const;

  State phase_ = State::Idle;
  std::uint8_t addressByte_ = 0;
  std::vector<std::uint8_t> frame_;
  TTime last_{};
  bool overflow_ = false;
  std::uint8_t previous_ = 0;
  std::size_t received_ = 0;  // bytes of the program so far, stored or not
};

}  // namespace banvero::board
