#pragma once
// A serial transfer clocked by hand over any wiring of the parallel port:
// keeps the line levels, writes the data register whole (and only when a
// level changes), pulses the clock and shifts bytes most significant bit
// first. It knows nothing of the chip's commands.
#include <cstdint>

#include "flash/ModuleWiring.h"
#include "flash/sPort.h"

namespace banvero {

class TBitBangSerial {
 public:
  TBitBangSerial(TsPort& port, const TModuleWiring& wiring);

  // Writes every output line at its current level (the state at rest).
  void WriteLines();

  // Line levels (0 or 1).
  void SetChipSelect(std::uint8_t level);
  void SetWriteProtect(std::uint8_t level);
  void SetAccess(std::uint8_t level);
  void SetDataBit(std::uint8_t level);

  void ClockPulse();
  void SendByte(std::uint8_t byte);
  std::uint8_t ReceiveByte();

 private:
  void SetLevel(const TWiredLine& line, std::uint8_t& stored, std::uint8_t level);
  void WriteRegister(TPortRegister which);
  std::uint16_t Address(TPortRegister which) const;
  std::uint8_t RegisterValue(TPortRegister which) const;

  TsPort& port_;
  TModuleWiring wiring_;
  TPortNumbers ports_;
  std::uint8_t chipSelect_ = 1;
  std::uint8_t writeProtect_ = 0;
  std::uint8_t access_ = 0;
  std::uint8_t dataBit_ = 0;
};

}  // namespace banvero
