#pragma once
// How a serial flash chip is wired to the three registers of a parallel
// port: which bit of which register carries each line, and whether the line
// is inverted on its way. The module board of this product is one such
// wiring; other adapters differ only here.
#include <cstdint>

namespace banvero {

enum class TPortRegister { Data, Status, Control };

// One line: a bit of a register. `inverted` means the register bit is the
// opposite of the line level (a status bit that reads 0 for a high line).
struct TWiredLine {
  TPortRegister Register = TPortRegister::Data;
  std::uint8_t Mask = 0;
  bool Inverted = false;
};

struct TModuleWiring {
  TWiredLine Clock;         // one pulse: the register bit set, then cleared
  TWiredLine ChipSelect;    // level 0 selects the chip
  TWiredLine WriteProtect;  // level 1 releases the write protection
  TWiredLine Access;        // level 1 while the module talks to the chip
  TWiredLine DataToChip;
  TWiredLine DataFromChip;
  std::uint8_t DataConstant = 0;  // data-register bits that are always set
};

// The module board: D0 access, D1 always 1, D2 chip select, D3 write
// protect release, D7 data to the chip; control bit 0 the clock; status bit
// 7 the chip's data, inverted by the port.
inline constexpr TModuleWiring kModuleBoardWiring{
    .Clock = {TPortRegister::Control, 0x01, false},
    .ChipSelect = {TPortRegister::Data, 0x04, false},
    .WriteProtect = {TPortRegister::Data, 0x08, false},
    .Access = {TPortRegister::Data, 0x01, false},
    .DataToChip = {TPortRegister::Data, 0x80, false},
    .DataFromChip = {TPortRegister::Status, 0x80, true},
    .DataConstant = 0x02,
};

}  // namespace banvero
