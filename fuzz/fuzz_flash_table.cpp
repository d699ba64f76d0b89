// The flash file table on damaged module images: the input is the start of a
// chip image (the rest erased). Opening, listing, the free size, a store, a
// pack and a repair must end, never touch memory outside the image, and
// leave a table that is consistent whenever they report success.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/Checksum.h"
#include "flash/ChainCheck.h"
#include "flash/ChipTable.h"
#include "flash/ImageFlash.h"
#include "flash/SerialFat.h"

using namespace banvero;

namespace {

#define Check(condition) CheckAt((condition), #condition)

void CheckAt(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz-flash_table: broken: %s\n", what);
  __builtin_trap();
}

std::uint16_t Crc(const std::vector<std::uint8_t>& data) {
  return static_cast<std::uint16_t>(Checksum(kChecksumModBus, ChecksumInitial(kChecksumModBus), data.data(), data.size()));
}

}  // namespace

namespace {

// A repaired table is whole and in address order, and a second repair finds
// nothing left to do.
void CheckRepair(const TChipKind& chip, const std::uint8_t* data, std::size_t size) {
  TSerialFat table(std::make_unique<TImageFlash>(chip, std::vector<std::uint8_t>(data, data + size)),
                   TFatOpening::ReadOnly);
  if (!table.HasModule()) return;
  TRepairReport report;
  if (table.Repair(report) != kFatDone) return;
  TChainDamage damage;
  Check(CheckChain(table, damage));
  std::vector<TListedFile> files;
  Check(table.ListFiles(files) == kFatDone && files.size() == report.Kept.size());
  for (std::size_t i = 1; i < files.size(); ++i) Check(files[i - 1].Address < files[i].Address);
  Check(table.Repair(report) == kFatDone && !report.Changed());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The smallest chip keeps every walk short; its geometry is the 264-byte one.
  const TChipKind& chip = *ChipForStatus(0x88);
  CheckRepair(chip, data, size);
  TSerialFat table(std::make_unique<TImageFlash>(chip, std::vector<std::uint8_t>(data, data + size)));
  if (!table.HasModule()) return 0;
  const std::int64_t capacity = table.Capacity();

  std::vector<TListedFile> files;
  table.ListFiles(files);
  const std::int64_t free = table.FreeSize();
  Check(free >= 0 && free <= capacity);

  const std::vector<std::uint8_t> file(size % 600, static_cast<std::uint8_t>(size));
  const double stamp = -4242.25;
  if (table.StoreNamed(file, "FUZZ.BIN", stamp) == kFatDone) {
    Check(table.ListFiles(files) == kFatDone && !files.empty());
    const TFileEntry& last = files.back().Entry;
    Check(last.Stamp == stamp && last.Size == static_cast<std::int32_t>(file.size()) && last.Crc == Crc(file));
  }

  if (table.Pack() == kFatDone && table.ListFiles(files) == kFatDone) {
    // Packed: entries back to back from address 9 (up to three bytes apart
    // where that keeps an entry's link on one page), the free space one block.
    std::int64_t at = 9;
    for (const TListedFile& listed : files) {
      Check(listed.Address >= at && listed.Address <= at + 3);
      const std::int64_t dataAt = static_cast<std::int64_t>(listed.Entry.DataPage) * chip.PageSize + listed.Entry.DataOffset;
      Check(dataAt == listed.Address + 34);
      at = dataAt + listed.Entry.Size;
    }
    Check(table.FreeSize() == capacity - at);
  }
  return 0;
}
