#pragma once
// TSerialMem: the serial flash chip of the module, driven one bit at a time
// over the parallel port lines (D0 access, D1 always 1, D2 chip select,
// D3 write-protect release, D7 data; control 1-then-0 is one clock pulse;
// status bit 7 is the chip's data, inverted).
#include <cstdint>
#include <memory>
#include <vector>

#include "flash/FlashMemory.h"
#include "flash/sPort.h"

namespace banvero {

class TSerialMem : public TFlashMemory {
 public:
  // Opens the port; with `beeps` plays the opening tones (880 Hz, 440 Hz).
  // Whether the port could be opened is Port().Opened().
  TSerialMem(std::unique_ptr<TsPort> port, bool beeps);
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
  void ClockPulse();
  void SendByte(std::uint8_t byte);
  std::uint8_t ReceiveByte();

  std::uint8_t ReadStatus();
  // True when the chip reported ready within 50 ms.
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
  void SetChipSelect(std::uint8_t state);
  void SetWriteProtect(std::uint8_t state);
  void SetAccess(std::uint8_t state);
  void SetDataBit(std::uint8_t state);

 private:
  void WriteDataRegister();
  void SendAddress(int page, int offset);

  std::unique_ptr<TsPort> port_;
  TPortNumbers ports_;
  bool beeps_;
  int openError_ = 0;
  bool justWritten_ = false;
  std::uint8_t chipSelect_ = 1;
  std::uint8_t writeProtect_ = 0;
  std::uint8_t access_ = 0;
  std::uint8_t dataBit_ = 0;
  int pageSize_ = 0;
  int pageCount_ = 0;
  std::uint8_t identity_ = 0;  // status identity of the detected chip, 0 before
  std::uint8_t lastStatus_ = 0;
  std::vector<std::uint8_t> pageBuffer_;
};

}  // namespace banvero
