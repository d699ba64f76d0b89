#pragma once
// A serial device opened through termios: /dev/ttyUSB0, /dev/ttyS0, a
// pseudo-terminal. Opened exclusively (TIOCEXCL plus an advisory lock) so two
// programs never interleave bytes on one board.
#include <memory>
#include <string>

#include "device/lines/SerialLine.h"

namespace banvero {

class TTermiosLine : public TSerialLine {
 public:
  // Opens the device; on failure returns nullptr and fills `error`.
  static std::unique_ptr<TTermiosLine> Open(const std::string& device, TPortError& error);
  ~TTermiosLine() override;

  TPortError Configure(const TLineSettings& settings) override;
  void Purge(bool input, bool output) override;
  bool SetRTS(bool on) override;
  long Write(const std::uint8_t* data, std::size_t size) override;
  long Read(std::uint8_t* data, std::size_t size) override;
  long OutputQueue() override;
  bool WaitWritable(int milliseconds) override;
  bool WaitDrained(int milliseconds) override;
  bool Lost() const override { return lost_; }
  bool QueueFollowsWire() const override { return !pseudoTerminal_; }

 private:
  TTermiosLine(int fd, std::string device) : fd_(fd), device_(std::move(device)) {}
  bool SetModemLine(int line, bool on);
  // Waits for the queue to empty as long as it keeps shrinking.
  void DrainBeforeClose();

  int fd_;
  std::string device_;
  long characterMicroseconds_ = 1042;
  bool lost_ = false;
  bool pseudoTerminal_ = false;
};

}  // namespace banvero
