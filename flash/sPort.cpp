/*
 * Passes register accesses and tones to the backend while the port is open, and keeps the outcome
 * of the last access for the caller to ask. Opening first closes a port that is still open. A
 * later success sets the success flag again but leaves the last error number as it was.
 */
#include "flash/sPort.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace banvero {

TPortNumbers PortNumbersAt(std::uint16_t base) {
  // Base 0x378 gives status 0x379 and control 0x37A.
  return {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2)};
}

TsPort::TsPort(std::unique_ptr<TPortBackend> backend, TPortNumbers fallback)
    : backend_(std::move(backend)), fallback_(fallback) {}

TsPort::~TsPort() { Close(); }

bool TsPort::Open() {
  Close();
  if (!backend_) {
    lastError_ = kPortClosedError;
    return false;
  }
  int error = 0;
  opened_ = backend_->Open(error);
  if (!opened_) lastError_ = error;
  return opened_;
}

void TsPort::Close() {
  if (!opened_) return;
  // Silenced first: NoSound does nothing once opened_ is false, and the backend must still be open
  // to take the call.
  if (toneSounding_) NoSound();
  backend_->Close();
  opened_ = false;
}

void TsPort::SetOpened(bool open) {
  if (open) {
    Open();
  } else {
    Close();
  }
}

std::uint8_t TsPort::ReadPort(std::uint16_t port) {
  if (!opened_) {
    ioSucceeded_ = false;
    lastError_ = kPortClosedError;
    return 0;
  }
  std::uint8_t value = 0;
  int error = 0;
  ioSucceeded_ = backend_->Read(port, value, error);
  if (!ioSucceeded_) {
    lastError_ = error;
    // A failed read looks like a register holding 0; IoSucceeded tells them apart.
    return 0;
  }
  return value;
}

void TsPort::WritePort(std::uint16_t port, std::uint8_t value) {
  if (!opened_) {
    ioSucceeded_ = false;
    lastError_ = kPortClosedError;
    return;
  }
  int error = 0;
  ioSucceeded_ = backend_->Write(port, value, error);
  if (!ioSucceeded_) lastError_ = error;
}

void TsPort::Sound(std::uint16_t divisor) {
  // Divisor 0 is what NoSound sends for silence, so it does not count as a tone.
  if (opened_ && divisor != 0) toneSounding_ = backend_->Tone(divisor);
}

void TsPort::NoSound() {
  if (!opened_) return;
  backend_->Tone(0);
  toneSounding_ = false;
}

std::uint16_t TsPort::ToneDivisor(int frequencyHz) {
  // At 18 Hz the divisor would be about 66288, too large for 16 bits; 19 Hz gives 62799, which
  // fits.
  if (frequencyHz <= 18) return 0xFFFF;  // below the timer's range
  return static_cast<std::uint16_t>(std::lround(1193180.0 / frequencyHz));
}

void TsPort::Beep(int frequencyHz, int durationMs) {
  if (!opened_) return;
  Sound(ToneDivisor(frequencyHz));
  // Only a tone that really sounds is worth waiting for.
  if (toneSounding_ && durationMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
  NoSound();
}

TPortNumbers TsPort::Numbers() const { return backend_ ? PortNumbersAt(backend_->BaseAddress()) : fallback_; }

}  // namespace banvero
