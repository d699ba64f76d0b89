// TSerialFat::Repair: salvages what can still be read and rebuilds the list
// from it in address order.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "flash/ChainCheck.h"
#include "flash/EntrySearch.h"
#include "flash/FlashListing.h"
#include "flash/SerialFat.h"

namespace banvero {

namespace {

std::string Text(std::int64_t value) { return std::to_string(value); }

std::string HeaderProblemText(THeaderState state, const TTableHeader& header) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", header.State);
  switch (state) {
    case THeaderState::Formatted: return {};
    case THeaderState::Erased: return "it was blank (erased)";
    case THeaderState::Blank: return "its state byte was 0xFF (blank)";
    case THeaderState::Foreign: return "it lacked the table signature";
    case THeaderState::BadState: return std::string("its state byte was ") + hex;
  }
  return {};
}

// Two entries for the same stored file: a stale copy that a move left.
bool SameFile(const TFileEntry& a, const TFileEntry& b) {
  return a.Name == b.Name && a.Size == b.Size && a.Stamp == b.Stamp && a.Crc == b.Crc;
}

std::string Where(const TListedFile& file) {
  return ListedName(file.Entry) + " (entry at address " + Text(file.Address) + ")";
}

}  // namespace

std::vector<TKeptFile> TSerialFat::FollowForRepair(TRepairReport& report) {
  std::vector<TKeptFile> chain;
  const TTableHeader header = ReadHeader();
  if (HeaderState() == THeaderState::Erased) {
    report.Break = "the table header is blank";
    return chain;
  }
  std::string from = "the table header";
  if (header.FirstPage >= mem_->PageCount() || header.FirstOffset >= mem_->PageSize()) {
    report.Break = from + " links to page " + Text(header.FirstPage) + ", offset " + Text(header.FirstOffset) +
                   ", which is not on the chip";
    return chain;
  }
  std::unordered_map<std::int64_t, int> rows;
  std::int64_t at = static_cast<std::int64_t>(header.FirstPage) * mem_->PageSize() + header.FirstOffset;
  for (int row = 1; at != 0; ++row) {
    if (at < kTableHeaderSize || at + kFileEntrySize > Capacity()) {
      report.Break = from + " links to address " + Text(at) + ", where no entry fits";
      break;
    }
    if (const auto seen = rows.find(at); seen != rows.end()) {
      report.Break = from + " links back to entry " + Text(seen->second) + ": the list looped";
      break;
    }
    rows.emplace(at, row);
    const TFileEntry entry = ReadEntry(at);
    const std::string name = "entry " + Text(row) + ", " + Where({entry, at});
    TKeptFile kept{{entry, at}, false, false, {}};
    if (const std::string problem = EntryFileProblem(*this, at, entry); !problem.empty()) {
      TFileEntry mended = entry;
      if (!MendDataPosition(at, mended, problem, kept)) {
        report.Dropped.push_back({{entry, at}, "its entry is damaged: " + problem});
        report.Break = name + ", is damaged: " + problem;
        break;
      }
      report.Relinked = true;
    } else {
      std::vector<std::uint8_t> data;
      ReadEntryData(entry, data, kept.CrcMatches);
    }
    chain.push_back(kept);
    if (const std::string problem = EntryLinkProblem(*this, entry); !problem.empty()) {
      report.Break = name + ": " + problem;
      break;
    }
    at = NextAddress(entry);
    from = name;
  }
  return chain;
}

// Only the four bytes of the data position are written: the rest of the
// entry stays as it was, and a cut that leaves them half written leaves an
// entry that the next repair mends the same way.
bool TSerialFat::MendDataPosition(std::int64_t address, TFileEntry& entry, const std::string& problem,
                                  TKeptFile& kept) {
  const std::int64_t data = address + kFileEntrySize;
  if (entry.Size < 0 || data + entry.Size > Capacity()) return false;
  const std::vector<std::uint8_t> bytes = ReadAt(data, entry.Size);
  if (static_cast<std::int64_t>(bytes.size()) != entry.Size || FileCrc(bytes) != entry.Crc) return false;
  SetData(entry, data);
  const std::uint8_t position[4] = {static_cast<std::uint8_t>(entry.DataPage), static_cast<std::uint8_t>(entry.DataPage >> 8),
                                    static_cast<std::uint8_t>(entry.DataOffset),
                                    static_cast<std::uint8_t>(entry.DataOffset >> 8)};
  if (!WriteAt(address + 24, position)) return false;
  kept = {{entry, address}, false, true,
          "its data position was damaged (" + problem + "); the data right behind its entry matches its CRC"};
  return true;
}

// Links are written from the last file to the first and the header last;
// a link already right is not written at all.
bool TSerialFat::RelinkInAddressOrder(const std::vector<TKeptFile>& kept, TRepairReport& report) {
  bool written = true;
  for (std::size_t i = kept.size(); i-- > 0;) {
    const TFileEntry& entry = kept[i].File.Entry;
    TFileEntry wanted = entry;
    SetNext(wanted, i + 1 < kept.size() ? kept[i + 1].File.Address : 0);
    if (wanted.NextPage == entry.NextPage && wanted.NextOffset == entry.NextOffset) continue;
    written = WriteLink(kept[i].File.Address, wanted.NextPage, wanted.NextOffset) && written;
    report.Relinked = true;
  }
  TTableHeader fresh = TTableHeader::Fresh();
  if (!kept.empty()) {
    TFileEntry first;
    SetNext(first, kept.front().File.Address);
    fresh.FirstPage = first.NextPage;
    fresh.FirstOffset = first.NextOffset;
  }
  if (ReadHeader().Encode() != fresh.Encode()) {
    written = WriteHeader(fresh) && written;
    if (report.HeaderProblem.empty()) report.Relinked = true;
  }
  return written;
}

// Where two candidates overlap, the one kept is, in this order: a listed
// file whose data matches its CRC, a listed one that does not, a found one
// (in address order). A found entry for a file already kept is a stale copy
// and is passed over.
int TSerialFat::Repair(TRepairReport& report) {
  report = TRepairReport{};
  if (!HasModule()) return kFatNoModule;
  report.HeaderProblem = HeaderProblemText(HeaderState(), ReadHeader());
  const std::vector<TKeptFile> chain = FollowForRepair(report);
  std::vector<TKeptFile> candidates;
  for (const bool crc : {true, false}) {
    for (const TKeptFile& file : chain) {
      if (file.CrcMatches == crc) candidates.push_back(file);
    }
  }
  if (!report.Break.empty()) {
    report.Searched = true;
    const std::vector<std::uint8_t> image = ReadAt(0, static_cast<int>(Capacity()));
    if (static_cast<std::int64_t>(image.size()) != Capacity()) return kFatFailed;
    for (const TListedFile& file : SearchEntries(image, mem_->PageSize(), mem_->PageCount())) {
      candidates.push_back({file, true, true});
    }
  }
  auto end = [this](const TListedFile& file) { return DataAddress(file.Entry) + file.Entry.Size; };
  std::vector<TKeptFile> kept;
  for (const TKeptFile& candidate : candidates) {
    const TListedFile& file = candidate.File;
    if (candidate.FromSearch && std::any_of(kept.begin(), kept.end(), [&](const TKeptFile& k) {
          return k.File.Address == file.Address || SameFile(k.File.Entry, file.Entry);
        })) {
      continue;
    }
    const auto clash = std::find_if(kept.begin(), kept.end(), [&](const TKeptFile& k) {
      return k.File.Address < end(file) && file.Address < end(k.File);
    });
    if (clash != kept.end()) {
      report.Dropped.push_back({file, "it overlaps " + Where(clash->File) + ", which is kept"});
      continue;
    }
    kept.push_back(candidate);
  }
  // A damaged entry whose file was found whole elsewhere is not lost.
  std::erase_if(report.Dropped, [&](const TDroppedFile& dropped) {
    return std::any_of(kept.begin(), kept.end(), [&](const TKeptFile& k) {
      return k.FromSearch && k.File.Entry.Name == dropped.File.Entry.Name && k.File.Entry.Stamp == dropped.File.Entry.Stamp;
    });
  });
  std::sort(kept.begin(), kept.end(),
            [](const TKeptFile& a, const TKeptFile& b) { return a.File.Address < b.File.Address; });
  report.Kept = kept;
  const bool written = RelinkInAddressOrder(kept, report);
  if (report.Changed()) ListChanged();
  return written ? kFatDone : kFatFailed;
}

}  // namespace banvero
