/*
 * Holds the geometry of the known chips and finds one by masking its status byte.
 */
#include "flash/ChipTable.h"

namespace banvero {

namespace {
constexpr TChipKind kChips[] = {
    {0x88, 264, 512}, {0x90, 264, 1024}, {0x98, 264, 2048},
    {0xA0, 264, 4096}, {0xA8, 528, 4096}, {0xB0, 528, 8192},
};
}  // namespace

const TChipKind* ChipForStatus(std::uint8_t status) {
  for (const TChipKind& chip : kChips) {
    // Bits outside the mask may vary: 0xCC AND 0xB8 is 0x88, the 264-byte, 512-page chip.
    if ((status & kChipIdentityMask) == chip.Identity) return &chip;
  }
  return nullptr;
}

const TChipKind* ChipTable(int& count) {
  count = static_cast<int>(sizeof kChips / sizeof kChips[0]);
  return kChips;
}

int PageAddressShift(int pageSize) { return pageSize > 512 ? 10 : 9; }

}  // namespace banvero
