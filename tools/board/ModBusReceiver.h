#pragma once
// The ModBus family on the board: write-multiple-registers requests found by
// their length fields, checked by CRC-16/MODBUS; programming blocks put back
// together into the command stream; the final answer after the last block;
// the 23-byte clock request. A whole program the board cannot keep is
// refused with an exception answer; a frame with a bad CRC gets no answer.
#include <string>
#include <vector>

#include "FrameReceiver.h"

namespace banvero::board {

class TModBusReceiver : public TFrameReceiver {
 public:
  using TFrameReceiver::TFrameReceiver;
  void Receive(std::uint8_t byte, TTime at) override;
  void Expire(TTime now) override;
  bool Deadline(TTime& when) const override;

 private:
  // Drops leading bytes until the buffer could start a request.
  void Resynchronise();
  bool HeaderPlausible() const;
  void Complete(TTime at);
  void ClockFrame(bool crcOk, TTime at);
  void ProgramBlock(bool crcOk, TTime at);
  void EndProgram(TTime at);
  TBoardEvent Event(const char* name) const;

  std::vector<std::uint8_t> frame_;
  TTime last_{};
  // The program being put together from its blocks.
  bool assembling_ = false;
  int programAddress_ = 0;
  std::vector<std::uint8_t> stream_;
  std::string failure_;
  int exception_ = -1;  // the exception code the program is refused with, or -1
  int previousMarker_ = -1;
};

}  // namespace banvero::board
