#pragma once
// A serial device opened through the Win32 communications API: \\.\COM3, or
// any other name CreateFile takes for a communications device. Opened without
// sharing, so two programs never interleave bytes on one board.
#include <memory>
#include <string>

#include "device/lines/SerialLine.h"

namespace banvero {

class TWin32Line : public TSerialLine {
 public:
  // Opens the device; on failure returns nullptr and fills `error`.
  static std::unique_ptr<TWin32Line> Open(const std::string& device, TPortError& error);
  ~TWin32Line() override;

  TPortError Configure(const TLineSettings& settings) override;
  void Purge(bool input, bool output) override;
  bool SetRTS(bool on) override;
  long Write(const std::uint8_t* data, std::size_t size) override;
  long Read(std::uint8_t* data, std::size_t size) override;
  long OutputQueue() override;
  bool WaitWritable(int milliseconds) override;
  bool WaitDrained(int milliseconds) override;
  bool Lost() const override { return lost_; }
  // Only a driver seen to hold written bytes in its queue counts as following
  // the wire; one that reports an empty queue right after a write longer than
  // a UART's FIFO (Wine's emulation, some USB adapters) never does again.
  bool QueueFollowsWire() const override { return queueSeen_ && !queueBlind_; }

 private:
  TWin32Line(void* handle, std::string device) : handle_(handle), device_(std::move(device)) {}
  // The driver's output queue, or -1 when it cannot be asked.
  long DriverOutputQueue();
  void LearnQueue(std::size_t written);
  void DrainBeforeClose();

  void* handle_;  // HANDLE, kept out of this header
  std::string device_;
  long characterMicroseconds_ = 1042;
  bool lost_ = false;
  bool queueSeen_ = false;
  bool queueBlind_ = false;
};

}  // namespace banvero
