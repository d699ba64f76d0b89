/*
 * Drives a serial link by writing whole parallel port registers. The current line levels are kept
 * in fields, and each register value is rebuilt from them and the wiring, so changing one line
 * preserves the others that share its register. Bytes are sent and received as eight clock pulses
 * on top of that; selecting the chip is left to the caller.
 */
#include "flash/BitBangSerial.h"

namespace banvero {

// The port numbers are fetched once here and used for all later accesses.
TBitBangSerial::TBitBangSerial(TsPort& port, const TModuleWiring& wiring)
    : port_(port), wiring_(wiring), ports_(port.Numbers()) {}

std::uint16_t TBitBangSerial::Address(TPortRegister which) const {
  switch (which) {
    case TPortRegister::Data: return ports_.DataPort;
    case TPortRegister::Status: return ports_.StatusPort;
    case TPortRegister::Control: return ports_.ControlPort;
  }
  return ports_.DataPort;
}

// The value of an output register from the levels of the lines on it; the
// clock rests at 0.
std::uint8_t TBitBangSerial::RegisterValue(TPortRegister which) const {
  std::uint8_t value = which == TPortRegister::Data ? wiring_.DataConstant : 0;
  const struct {
    const TWiredLine& line;
    std::uint8_t level;
  } outputs[] = {{wiring_.ChipSelect, chipSelect_},
                 {wiring_.WriteProtect, writeProtect_},
                 {wiring_.Access, access_},
                 {wiring_.DataToChip, dataBit_},
                 {wiring_.Clock, 0}};
  for (const auto& output : outputs) {
    // An inverted line has its bit set for level 0 and clear for level 1.
    if (output.line.Register == which && (output.level != 0) != output.line.Inverted) value |= output.line.Mask;
  }
  return value;
}

void TBitBangSerial::WriteRegister(TPortRegister which) { port_.WritePort(Address(which), RegisterValue(which)); }

void TBitBangSerial::WriteLines() { WriteRegister(wiring_.ChipSelect.Register); }

void TBitBangSerial::SetLevel(const TWiredLine& line, std::uint8_t& stored, std::uint8_t level) {
  if (level == stored) return;
  // The level must be stored first, because RegisterValue reads it back when building the byte to
  // write.
  stored = level;
  WriteRegister(line.Register);
}

void TBitBangSerial::SetChipSelect(std::uint8_t level) {
  if (level == chipSelect_) return;
  // Selecting starts from a clock line at rest.
  if (level == 0) WriteRegister(wiring_.Clock.Register);
  SetLevel(wiring_.ChipSelect, chipSelect_, level);
}

void TBitBangSerial::SetWriteProtect(std::uint8_t level) { SetLevel(wiring_.WriteProtect, writeProtect_, level); }
void TBitBangSerial::SetAccess(std::uint8_t level) { SetLevel(wiring_.Access, access_, level); }
void TBitBangSerial::SetDataBit(std::uint8_t level) { SetLevel(wiring_.DataToChip, dataBit_, level); }

void TBitBangSerial::ClockPulse() {
  const std::uint16_t port = Address(wiring_.Clock.Register);
  const std::uint8_t rest = RegisterValue(wiring_.Clock.Register);
  // Flipping the bit serves both polarities: with mask 0x02 and a rest value of 0x40 the port gets
  // 0x42, then 0x40.
  port_.WritePort(port, static_cast<std::uint8_t>(rest ^ wiring_.Clock.Mask));
  port_.WritePort(port, rest);
}

void TBitBangSerial::SendByte(std::uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) {
    // The data line is set before the pulse and written only on a change: from level 0, sending
    // 0xA0 takes four data writes and sixteen clock writes.
    SetDataBit((byte >> bit) & 1);
    ClockPulse();
  }
}

std::uint8_t TBitBangSerial::ReceiveByte() {
  const TWiredLine& in = wiring_.DataFromChip;
  std::uint8_t byte = 0;
  for (int bit = 7; bit >= 0; --bit) {
    ClockPulse();
    // Sampling comes after the pulse, with the clock back at rest, so the first bit read follows
    // one full pulse.
    const bool set = (port_.ReadPort(Address(in.Register)) & in.Mask) != 0;
    if (set != in.Inverted) byte |= static_cast<std::uint8_t>(1 << bit);
  }
  return byte;
}

}  // namespace banvero
