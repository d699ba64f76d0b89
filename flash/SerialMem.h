#pragma once
// TSerialMem: the command set of the AT45DB serial flash chip (status read,
// buffer write, page program, page read) on top of a bit-banged serial
// transfer (TBitBangSerial) over the module's wiring on the parallel port
// (TModuleWiring; the module board's by default).
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "flash/BitBangSerial.h"
#include "flash/FlashMemory.h"
#include "flash/ModuleWiring.h"
#include "flash/sPort.h"

namespace banvero {

// How long the chip is given to become ready after a command. A page program
// takes about 15 ms.
inline constexpr std::chrono::milliseconds kChipReadyTimeout{50};

class TSerialMem : public TFlashMemory {
 public:
  // Opens the port; with `beeps` plays the opening tones (880 Hz, 440 Hz).
  // Whether the port could be opened is Port().Opened().
  TSerialMem(std::unique_ptr<TsPort> port, bool beeps, const TModuleWiring& wiring = kModuleBoardWiring);
  ~TSerialMem() override;
  TSerialMem(const TSerialMem&) = delete;
  TSerialMem& operator=(const TSerialMem&) = delete;

  TsPort& Port() { return *port_; }
  // The system error of opening the port (0 when it opened).
  int OpenError() const { return openError_; }

  int PageSize() const override { return pageSize_; }
  int PageCount() const override { return pageCount_; }
  void SetPageSize(int size);
  void DetectChip() override;
  void ForgetChip() override;

  // Bit and byte transfer.
  void ClockPulse() { serial_.ClockPulse(); }
  void SendByte(std::uint8_t byte) { serial_.SendByte(byte); }
  std::uint8_t ReceiveByte() { return serial_.ReceiveByte(); }

  std::uint8_t ReadStatus();
  // True when the chip reported ready within kChipReadyTimeout of the
  // process's own running time; the status is read once more after it.
  bool WaitReady();
  void WriteBuffer(int offset, int length);
  // True when the chip became ready in time and still shows its identity: a
  // module unplugged or without power reads as all ones, which looks ready
  // but has not programmed anything.
  bool ProgramPage(int page);
  void ReadPage(int page, int offset, int length);
  std::vector<std::uint8_t>& PageBuffer() { return pageBuffer_; }

  void ReadData(std::vector<std::uint8_t>& out, int page, int offset, int count) override;
  bool WriteData(std::span<const std::uint8_t> bytes, int page, int offset) override;

  // Line states (0 or 1); the data register is written only on a change.
  void SetChipSelect(std::uint8_t state) { serial_.SetChipSelect(state); }
  void SetWriteProtect(std::uint8_t state) { serial_.SetWriteProtect(state); }
  void SetAccess(std::uint8_t state) { serial_.SetAccess(state); }
  void SetDataBit(std::uint8_t state) { serial_.SetDataBit(state); }

 private:
  void SendAddress(int page, int offset);

  std::unique_ptr<TsPort> port_;
  TBitBangSerial serial_;
  bool beeps_;
  int openError_ = 0;
  bool justWritten_ = false;
  int pageSize_ = 0;
  int pageCount_ = 0;
  std::uint8_t identity_ = 0;  // status identity of the detected chip, 0 before
  std::uint8_t lastStatus_ = 0;
  std::vector<std::uint8_t> pageBuffer_;
};

}  // namespace banvero
