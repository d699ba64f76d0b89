#pragma once
// The serial flash chips a module can carry, told apart by their status byte.
#include <cstdint>

namespace banvero {

struct TChipKind {
  std::uint8_t Identity;    // status AND kChipIdentityMask
  std::uint16_t PageSize;   // bytes per page
  std::uint16_t PageCount;  // pages on the chip
};

// Bits 7 (ready), 5, 4 and 3 of the status byte identify the chip.
inline constexpr std::uint8_t kChipIdentityMask = 0xB8;
inline constexpr std::uint8_t kStatusReady = 0x80;

// The chip whose identity the status byte carries, or nullptr (no chip).
const TChipKind* ChipForStatus(std::uint8_t status);

// The six known chips, in order of size.
const TChipKind* ChipTable(int& count);

// Bits of the byte offset below the page number in a chip address: 9 for
// 264-byte pages, 10 for 528-byte pages (the chip's own address layout).
int PageAddressShift(int pageSize);

}  // namespace banvero
