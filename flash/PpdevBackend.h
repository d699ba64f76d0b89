#pragma once
// Port access through the kernel's parallel-port device (/dev/parportN):
// the port is claimed while open and released on Close.
#include <string>

#include "flash/ConsoleSpeaker.h"
#include "flash/PortBackend.h"

namespace banvero {

class TPpdevBackend : public TPortBackend {
 public:
  // `base` only numbers the registers (the device knows its own address).
  TPpdevBackend(std::string device, std::uint16_t base);
  ~TPpdevBackend() override;

  bool Open(int& error) override;
  void Close() override;
  bool Read(std::uint16_t port, std::uint8_t& value, int& error) override;
  bool Write(std::uint16_t port, std::uint8_t value, int& error) override;
  bool Tone(std::uint16_t divisor) override { return speaker_.Tone(divisor); }
  std::uint16_t BaseAddress() const override { return base_; }
  std::string Describe() const override { return "ppdev " + device_; }

 private:
  std::string device_;
  std::uint16_t base_;
  int fd_ = -1;
  TConsoleSpeaker speaker_;
};

}  // namespace banvero
