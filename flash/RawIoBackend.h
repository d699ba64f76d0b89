#pragma once
// Port access by the processor's port instructions after ioperm(): needs
// root (or CAP_SYS_RAWIO) and an x86 machine; otherwise Open fails.
#include "flash/ConsoleSpeaker.h"
#include "flash/PortBackend.h"

namespace banvero {

class TRawIoBackend : public TPortBackend {
 public:
  explicit TRawIoBackend(std::uint16_t base) : base_(base) {}
  ~TRawIoBackend() override;

  bool Open(int& error) override;
  void Close() override;
  bool Read(std::uint16_t port, std::uint8_t& value, int& error) override;
  bool Write(std::uint16_t port, std::uint8_t value, int& error) override;
  bool Tone(std::uint16_t divisor) override { return speaker_.Tone(divisor); }
  std::uint16_t BaseAddress() const override { return base_; }
  std::string Describe() const override;

 private:
  bool InRange(std::uint16_t port) const { return port >= base_ && port <= base_ + 2; }

  std::uint16_t base_;
  bool granted_ = false;
  TConsoleSpeaker speaker_;
};

}  // namespace banvero
