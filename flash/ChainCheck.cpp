/*
 * Walks the linked list of file entries from the address in the table header and stops at the
 * first entry whose fields cannot be right. In each entry the place of the data is tested before
 * the link, so LinkOnly in the report means that the file fields passed. The tests return an empty
 * string for good and otherwise a phrase starting with "its", which callers build into a longer
 * sentence. Fields are compared with the chip's geometry alone; no CRC is compared.
 */
#include "flash/ChainCheck.h"

#include <unordered_map>

namespace banvero {

namespace {

std::string Text(std::int64_t value) { return std::to_string(value); }

}  // namespace

std::string EntryFileProblem(TSerialFat& table, std::int64_t address, const TFileEntry& entry) {
  const std::int64_t pageSize = table.Mem().PageSize();
  const std::int64_t pageCount = table.Mem().PageCount();
  // 64-bit arithmetic, so even a bad page number cannot overflow before it is tested: with
  // 264-byte pages, page 2 offset 10 gives 538.
  const std::int64_t data = entry.DataPage * pageSize + entry.DataOffset;
  if (entry.Size < 0) return "its size is " + Text(entry.Size);
  if (entry.DataPage >= pageCount) {
    return "its data page is " + Text(entry.DataPage) + "; the chip has " + Text(pageCount) + " pages";
  }
  if (entry.DataOffset >= pageSize) {
    return "its data offset is " + Text(entry.DataOffset) + "; a page has " + Text(pageSize) + " bytes";
  }
  // Data may start right at the entry's end: an entry at 9 ends at 43, so 43 passes and 42 does
  // not.
  if (data < address + kFileEntrySize) {
    return "its data address " + Text(data) + " lies before the end of the entry (" +
           Text(address + kFileEntrySize) + ")";
  }
  if (data + entry.Size > table.Capacity()) {
    return "its size is " + Text(entry.Size) + "; from address " + Text(data) + " that runs past the end of the chip (" +
           Text(table.Capacity()) + " bytes)";
  }
  return {};
}

std::string EntryLinkProblem(TSerialFat& table, const TFileEntry& entry) {
  const std::int64_t pageSize = table.Mem().PageSize();
  const std::int64_t pageCount = table.Mem().PageCount();
  if (entry.NextOffset >= pageSize) {
    return "its link offset is " + Text(entry.NextOffset) + "; a page has " + Text(pageSize) + " bytes";
  }
  if (entry.NextPage >= pageCount) {
    return "its link page is " + Text(entry.NextPage) + "; the chip has " + Text(pageCount) + " pages";
  }
  return {};
}

namespace {

// What is wrong with a link to `next` (not 0), or empty.
std::string LinkProblem(TSerialFat& table, std::int64_t next) {
  // The callers sort out 0 first, because there it ends the list and is no fault.
  if (next < kTableHeaderSize) return "its link points into the table header (address " + Text(next) + ")";
  if (next + kFileEntrySize > table.Capacity()) {
    return "its link points to address " + Text(next) + ", where no entry fits on the chip";
  }
  return {};
}

}  // namespace

bool CheckChain(TSerialFat& table, TChainDamage& damage) {
  damage = TChainDamage{};
  if (!table.HasModule()) return true;
  std::int64_t address = table.FirstEntryAddress();
  if (address <= 0) return true;
  // Row and Address stay 0 on this path, which marks the header as the damaged place.
  if (std::string problem = LinkProblem(table, address); !problem.empty()) {
    damage.Problem = "the table header's " + problem.substr(4);  // "its link ..." said of the header
    return false;
  }
  // Row of each entry met; an entry met again means the chain loops.
  std::unordered_map<std::int64_t, int> rows;
  for (int row = 1;; ++row) {
    rows.emplace(address, row);
    const TFileEntry entry = table.ReadEntry(address);
    damage.Row = row;
    damage.Address = address;
    damage.Problem = EntryFileProblem(table, address, entry);
    if (!damage.Problem.empty()) return false;
    // The file fields have passed by now, so whatever fails below concerns the link alone.
    damage.LinkOnly = true;
    damage.Problem = EntryLinkProblem(table, entry);
    if (!damage.Problem.empty()) return false;
    const std::int64_t next = static_cast<std::int64_t>(entry.NextPage) * table.Mem().PageSize() + entry.NextOffset;
    if (next == 0) break;
    damage.Problem = LinkProblem(table, next);
    if (!damage.Problem.empty()) return false;
    // The current address is already in the map, so an entry that links to itself is caught too.
    if (const auto seen = rows.find(next); seen != rows.end()) {
      damage.Problem = "its link leads back to entry " + Text(seen->second) + ": the list loops";
      return false;
    }
    address = next;
    damage.LinkOnly = false;
  }
  // The last entry left its row and address here; a good chain reports nothing.
  damage = TChainDamage{};
  return true;
}

}  // namespace banvero
