/*
 * Scans a whole chip image byte by byte for entries, without following any link. Each address
 * passes through tests of rising cost, from two field compares to a CRC over the file's data, and
 * the survivors are returned with their addresses.
 */
#include "flash/EntrySearch.h"

#include <cmath>

namespace banvero {

namespace {

std::uint16_t Le16(std::span<const std::uint8_t> image, std::size_t at) {
  return static_cast<std::uint16_t>(image[at] | (image[at + 1] << 8));
}

// The cheap tests first: almost every address fails on where the data lies.
bool DataRightBehind(std::span<const std::uint8_t> image, std::int64_t at, int pageSize) {
  const std::int64_t data = at + kFileEntrySize;
  const auto u = static_cast<std::size_t>(at);
  // An entry at 240 has its data at 274, so with 264-byte pages it must hold page 1, offset 10.
  return Le16(image, u + 24) == data / pageSize && Le16(image, u + 26) == data % pageSize;
}

bool LinkFits(const TFileEntry& entry, std::int64_t capacity, int pageSize, int pageCount) {
  if (entry.NextOffset >= pageSize || entry.NextPage >= pageCount) return false;
  const std::int64_t next = static_cast<std::int64_t>(entry.NextPage) * pageSize + entry.NextOffset;
  return next == 0 || (next >= kTableHeaderSize && next + kFileEntrySize <= capacity);
}

}  // namespace

std::vector<TListedFile> SearchEntries(std::span<const std::uint8_t> image, int pageSize, int pageCount) {
  std::vector<TListedFile> found;
  const auto capacity = static_cast<std::int64_t>(image.size());
  if (pageSize <= 1 || pageCount <= 0) return found;
  // Moves on by one byte even after a hit, which is why results can overlap.
  for (std::int64_t at = kTableHeaderSize; at + kFileEntrySize <= capacity; ++at) {
    if (!DataRightBehind(image, at, pageSize)) continue;
    const TFileEntry entry = TFileEntry::Decode(image.data() + at, kFileEntrySize);
    const std::int64_t data = at + kFileEntrySize;
    // These bounds must hold before subspan below, which does not check them itself.
    if (entry.Size < 0 || data + entry.Size > capacity || !std::isfinite(entry.Stamp)) continue;
    if (!LinkFits(entry, capacity, pageSize, pageCount)) continue;
    if (FileCrc(image.subspan(static_cast<std::size_t>(data), static_cast<std::size_t>(entry.Size))) != entry.Crc) {
      continue;
    }
    found.push_back({entry, at});
  }
  return found;
}

}  // namespace banvero
