#pragma once
// TsPort: single-byte access to the data, status and control registers of a
// parallel port, over one backend (ppdev, raw port I/O or the simulated
// module), plus the speaker tones that mark opening and closing the module.
#include <cstdint>
#include <memory>

#include "flash/PortBackend.h"

namespace banvero {

// The "invalid handle" error of a read or write on a closed port.
inline constexpr int kPortClosedError = 6;

struct TPortNumbers {
  std::uint16_t DataPort = 0x378;
  std::uint16_t StatusPort = 0x379;
  std::uint16_t ControlPort = 0x37A;
};

TPortNumbers PortNumbersAt(std::uint16_t base);

class TsPort {
 public:
  // A null backend gives a port that never opens (no module).
  explicit TsPort(std::unique_ptr<TPortBackend> backend, TPortNumbers fallback = {});
  ~TsPort();
  TsPort(const TsPort&) = delete;
  TsPort& operator=(const TsPort&) = delete;

  bool Open();
  void Close();
  bool Opened() const { return opened_; }
  void SetOpened(bool open);

  // Without access: 0, IoSucceeded false, LastError kPortClosedError.
  std::uint8_t ReadPort(std::uint16_t port);
  void WritePort(std::uint16_t port, std::uint8_t value);

  // Speaker: only while opened; the tones are skipped where the system does
  // not let us sound the speaker.
  void Sound(std::uint16_t divisor);
  void NoSound();
  void Beep(int frequencyHz, int durationMs);
  // 1193180 / frequency, rounded: the timer divisor of a tone.
  static std::uint16_t ToneDivisor(int frequencyHz);

  bool IoSucceeded() const { return ioSucceeded_; }
  int LastError() const { return lastError_; }
  // The registers of this port (from the backend's base address).
  TPortNumbers Numbers() const;
  TPortBackend* Backend() const { return backend_.get(); }

 private:
  std::unique_ptr<TPortBackend> backend_;
  TPortNumbers fallback_;
  bool opened_ = false;
  bool toneSounding_ = false;
  bool ioSucceeded_ = false;
  int lastError_ = 0;
};

}  // namespace banvero
