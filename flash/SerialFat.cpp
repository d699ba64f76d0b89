#include "flash/SerialFat.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "core/Checksum.h"
#include "core/FileIO.h"
#include "flash/FlashStamp.h"
#include "flash/ShortName.h"

namespace banvero {

namespace {

std::uint16_t FileCrc(std::span<const std::uint8_t> data) {
  return static_cast<std::uint16_t>(
      Checksum(kChecksumModBus, ChecksumInitial(kChecksumModBus), data.data(), data.size()));
}

}  // namespace

TSerialFat::TSerialFat(std::unique_ptr<TFlashMemory> memory, TFatOpening opening) : mem_(std::move(memory)) {
  mem_->OnPageProgress = [this] {
    if (OnPageProgress) OnPageProgress();
  };
  mem_->DetectChip();
  if (!HasModule()) return;
  const TTableHeader first = ReadHeader();
  if (first.HasSignature() && first.State == kTableFormatted) return;
  // Formatting loses every file: do it only for a header that reads the
  // same twice, never on a module that answers at random.
  if (ReadHeader().Encode() != first.Encode()) {
    mem_->ForgetChip();
    return;
  }
  if (opening == TFatOpening::ReadOnly) return;
  CheckHeader(true);
  if (!CheckHeader(false)) mem_->ForgetChip();
}

TSerialFat::~TSerialFat() { mem_->OnPageProgress = nullptr; }

std::vector<std::uint8_t> TSerialFat::ReadAt(std::int64_t address, int count) {
  std::vector<std::uint8_t> out;
  if (address < 0 || count < 0 || mem_->PageSize() <= 1) return out;
  const int pageSize = mem_->PageSize();
  mem_->ReadData(out, static_cast<int>(address / pageSize), static_cast<int>(address % pageSize), count);
  return out;
}

bool TSerialFat::WriteAt(std::int64_t address, std::span<const std::uint8_t> bytes) {
  if (address < 0 || mem_->PageSize() <= 1) return false;
  const int pageSize = mem_->PageSize();
  return mem_->WriteData(bytes, static_cast<int>(address / pageSize), static_cast<int>(address % pageSize));
}

TTableHeader TSerialFat::ReadHeader() {
  const std::vector<std::uint8_t> bytes = ReadAt(0, kTableHeaderSize);
  return TTableHeader::Decode(bytes.data(), bytes.size());
}

bool TSerialFat::WriteHeader(const TTableHeader& header) { return WriteAt(0, header.Encode()); }

bool TSerialFat::CheckHeader(bool force) {
  const TTableHeader header = ReadHeader();
  if (!header.HasSignature() || force) {
    WriteHeader(TTableHeader::Fresh());
    return false;
  }
  return header.State == kTableFormatted;
}

bool TSerialFat::Format() {
  const bool written = WriteHeader(TTableHeader::Fresh());
  ListChanged();
  return written;
}

THeaderState TSerialFat::HeaderState() {
  const std::vector<std::uint8_t> bytes = ReadAt(0, kTableHeaderSize);
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; })) return THeaderState::Erased;
  const TTableHeader header = TTableHeader::Decode(bytes.data(), bytes.size());
  if (!header.HasSignature()) return THeaderState::Foreign;
  if (header.State == kTableFormatted) return THeaderState::Formatted;
  return header.State == kTableBlank ? THeaderState::Blank : THeaderState::BadState;
}

int TSerialFat::PrepareForWriting() {
  if (!HasModule()) return kFatNoModule;
  switch (HeaderState()) {
    case THeaderState::Formatted: return kFatDone;
    case THeaderState::Erased: return WriteHeader(TTableHeader::Fresh()) ? kFatDone : kFatFailed;
    default: return kFatDamaged;
  }
}

bool TSerialFat::FirstEntryUnreadable(const TFileEntry& entry) const {
  return entry.Size > Capacity() || entry.Size < 0 || entry.DataPage >= mem_->PageCount() ||
         entry.DataOffset >= mem_->PageSize();
}

int TSerialFat::Repair(TRepairReport& report, bool cutLoops) {
  report = TRepairReport{};
  if (!HasModule()) return kFatNoModule;
  bool written = true;
  if (HeaderState() != THeaderState::Formatted) {
    ListFiles(report.Dropped);
    written = WriteHeader(TTableHeader::Fresh());
    report.HeaderFormatted = true;
  } else if (const std::int64_t first = FirstEntryAddress(); first > 0) {
    const TFileEntry entry = ReadEntry(first);
    if (FirstEntryUnreadable(entry)) {
      std::vector<TListedFile> listed;
      ListFiles(listed);
      const std::int64_t next = NextAddress(entry);
      if (next > first && next + kFileEntrySize <= Capacity() && !FirstEntryUnreadable(ReadEntry(next))) {
        written = SetFirstEntry(entry.NextPage, entry.NextOffset);
        report.FirstEntryDropped = true;
        report.Dropped.push_back({entry, first});
      } else {
        written = SetFirstEntry(0, 0);
        report.ListEmptied = true;
        report.Dropped = listed;
      }
    } else if (cutLoops) {
      const TChainWalk walk = WalkChain(first);
      if (walk.Loops && !walk.Addresses.empty()) {
        written = WriteLink(walk.Addresses.back(), 0, 0);
        report.LoopCut = true;
      }
    }
  }
  if (report.Changed()) ListChanged();
  return written ? kFatDone : kFatFailed;
}

std::int64_t TSerialFat::FirstEntryAddress() {
  const TTableHeader header = ReadHeader();
  if (header.State == kTableBlank) return -1;
  return static_cast<std::int64_t>(header.FirstPage) * mem_->PageSize() + header.FirstOffset;
}

bool TSerialFat::SetFirstEntry(int page, int offset) {
  TTableHeader header = ReadHeader();
  header.FirstPage = static_cast<std::uint16_t>(page);
  header.FirstOffset = static_cast<std::uint16_t>(offset);
  return WriteHeader(header);
}

TFileEntry TSerialFat::ReadEntry(std::int64_t address) {
  const std::vector<std::uint8_t> bytes = ReadAt(address, kFileEntrySize);
  return TFileEntry::Decode(bytes.data(), bytes.size());
}

bool TSerialFat::WriteEntry(std::int64_t address, const TFileEntry& entry) { return WriteAt(address, entry.Encode()); }

std::int64_t TSerialFat::DataAddress(const TFileEntry& entry) const {
  return static_cast<std::int64_t>(entry.DataPage) * mem_->PageSize() + entry.DataOffset;
}

std::int64_t TSerialFat::NextAddress(const TFileEntry& entry) const {
  return static_cast<std::int64_t>(entry.NextPage) * mem_->PageSize() + entry.NextOffset;
}

void TSerialFat::SetNext(TFileEntry& entry, std::int64_t address) const {
  entry.NextPage = static_cast<std::uint16_t>(address / mem_->PageSize());
  entry.NextOffset = static_cast<std::uint16_t>(address % mem_->PageSize());
}

void TSerialFat::SetData(TFileEntry& entry, std::int64_t address) const {
  entry.DataPage = static_cast<std::uint16_t>(address / mem_->PageSize());
  entry.DataOffset = static_cast<std::uint16_t>(address % mem_->PageSize());
}

std::int64_t TSerialFat::MaxEntries() const { return std::max<std::int64_t>(1, Capacity() / kFileEntrySize); }

std::int64_t TSerialFat::NextLink(std::int64_t address) {
  const std::int64_t next = NextAddress(ReadEntry(address));
  return next < Capacity() ? next : 0;
}

bool TSerialFat::NextEntry(std::int64_t& address, TFileEntry& entry) {
  if (address == 0) address = std::max<std::int64_t>(0, FirstEntryAddress());
  if (address > 0) entry = ReadEntry(address);
  return address > 0 && entry.DataPage < mem_->PageCount() && entry.DataOffset < mem_->PageSize();
}

void TSerialFat::ListChanged() {
  if (OnListChange) OnListChange();
}

int TSerialFat::ListFiles(std::vector<TListedFile>& files) {
  files.clear();
  if (!HasModule()) return kFatNoModule;
  const std::int64_t first = FirstEntryAddress();
  if (first < 0) return kFatNoModule;
  std::unordered_set<std::int64_t> seen;
  for (std::int64_t address = first; address > 0;) {
    if (!seen.insert(address).second || static_cast<std::int64_t>(seen.size()) > MaxEntries()) return kFatDamaged;
    const TFileEntry entry = ReadEntry(address);
    if (entry.DataPage >= mem_->PageCount() || entry.DataOffset >= mem_->PageSize()) break;
    files.push_back({entry, address});
    const std::int64_t next = NextAddress(entry);
    address = next < Capacity() ? next : 0;
  }
  return kFatDone;
}

TSerialFat::TChainWalk TSerialFat::WalkChain(std::int64_t first) {
  TChainWalk walk;
  std::unordered_set<std::int64_t> seen;
  for (std::int64_t address = first; address > 0;
       address = NextLink(address)) {
    if (!seen.insert(address).second || static_cast<std::int64_t>(seen.size()) > MaxEntries()) {
      walk.Loops = true;
      break;
    }
    walk.Addresses.push_back(address);
  }
  return walk;
}

bool TSerialFat::ChainIsSound(const TChainWalk& walk, std::vector<TExtent>* extents) {
  if (walk.Loops || walk.Addresses.empty()) return false;
  std::vector<TExtent> places;
  for (const std::int64_t address : walk.Addresses) {
    if (address < kTableHeaderSize || address + kFileEntrySize > Capacity()) return false;
    const TFileEntry entry = ReadEntry(address);
    const std::int64_t data = DataAddress(entry);
    if (entry.Size < 0 || data < address + kFileEntrySize || data + entry.Size > Capacity()) return false;
    // Positions with an offset past the page end are read as the end of the
    // list by the listing; a chain that has them is not extended.
    if (entry.DataOffset >= mem_->PageSize() || entry.NextOffset >= mem_->PageSize()) return false;
    places.push_back({address, data + entry.Size});
  }
  if (extents != nullptr) *extents = places;
  std::sort(places.begin(), places.end(), [](const TExtent& a, const TExtent& b) { return a.Start < b.Start; });
  for (std::size_t i = 1; i < places.size(); ++i) {
    if (places[i].Start < places[i - 1].End) return false;
  }
  return true;
}

int TSerialFat::StoreFile(std::span<const std::uint8_t> data, const std::string& path) {
  return StoreNamed(data, ShortFileName(path), NowStamp());
}

int TSerialFat::StoreNamed(std::span<const std::uint8_t> data, const std::string& name1251, double stamp) {
  if (!HasModule()) return kFatNoModule;
  const std::int64_t first = FirstEntryAddress();
  if (first == -1) return kFatNoModule;
  if (static_cast<std::int64_t>(data.size()) > Capacity()) return kFatNoSpace;

  TFileEntry entry;
  entry.SetName(name1251);
  entry.Size = static_cast<std::int32_t>(data.size());
  entry.Crc = FileCrc(data);
  entry.Stamp = stamp;

  std::int64_t at = kTableHeaderSize;
  std::int64_t lastAddress = 0;
  TFileEntry last;
  if (first > 0) {
    const TChainWalk walk = WalkChain(first);
    std::vector<TExtent> extents;
    if (!ChainIsSound(walk, &extents)) return kFatDamaged;
    lastAddress = walk.Addresses.back();
    last = ReadEntry(lastAddress);
    // Behind the last file in the chain, or behind a copy that a cut pack
    // left further on.
    at = 0;
    for (const TExtent& extent : extents) at = std::max(at, extent.End);
  }
  SetData(entry, at + kFileEntrySize);
  if (Capacity() < at + kFileEntrySize + entry.Size) return kFatNoSpace;

  // Entry and data go to the chip before anything links to them, so a store
  // that breaks off leaves the table as it was.
  std::vector<std::uint8_t> block(kFileEntrySize + data.size());
  const auto encoded = entry.Encode();
  std::copy(encoded.begin(), encoded.end(), block.begin());
  std::copy(data.begin(), data.end(), block.begin() + kFileEntrySize);
  if (!WriteAt(at, block)) return kFatFailed;

  bool linked = false;
  if (lastAddress == 0) {
    linked = SetFirstEntry(0, kTableHeaderSize);
  } else {
    SetNext(last, at);
    linked = WriteEntry(lastAddress, last);
  }
  ListChanged();
  return linked ? kFatDone : kFatFailed;
}

int TSerialFat::FindWhere(const std::function<bool(std::int64_t, const TFileEntry&)>& match, TFileEntry& entry,
                          std::int64_t& previous, std::int64_t* address) {
  previous = 0;
  const std::int64_t first = FirstEntryAddress();
  if (first == -1 || !HasModule()) return kFatNoModule;
  if (first <= 0) return kFatFailed;
  std::unordered_set<std::int64_t> seen;
  std::int64_t before = 0;
  for (std::int64_t at = first;;) {
    if (!seen.insert(at).second || static_cast<std::int64_t>(seen.size()) > MaxEntries()) return kFatDamaged;
    const TFileEntry current = ReadEntry(at);
    if (match(at, current)) {
      entry = current;
      previous = before;
      if (address != nullptr) *address = at;
      return kFatDone;
    }
    const std::int64_t next = NextAddress(current);
    if (next == 0 || next >= Capacity()) return kFatFailed;
    before = at;
    at = next;
  }
}

int TSerialFat::FindFile(double stamp, TFileEntry& entry, std::int64_t& previous, std::int64_t* address) {
  return FindWhere([stamp](std::int64_t, const TFileEntry& e) { return e.Stamp == stamp; }, entry, previous,
                   address);
}

int TSerialFat::FindEntry(std::int64_t address, TFileEntry& entry, std::int64_t& previous) {
  if (address <= 0) return kFatFailed;
  return FindWhere([address](std::int64_t at, const TFileEntry&) { return at == address; }, entry, previous,
                   nullptr);
}

bool TSerialFat::WriteLink(std::int64_t link, std::uint16_t page, std::uint16_t offset) {
  if (link == 0) return SetFirstEntry(page, offset);
  // Only the four bytes of the next position: the rest of the entry is not
  // touched, so a cut cannot damage it.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(page >> 8),
                                 static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8)};
  return WriteAt(link + kFileEntrySize - 4, bytes);
}

bool TSerialFat::Relink(std::int64_t link, std::int64_t target) {
  TFileEntry position;
  SetNext(position, target);
  return WriteLink(link, position.NextPage, position.NextOffset);
}

int TSerialFat::DeleteAt(std::int64_t address) {
  TFileEntry entry;
  std::int64_t previous = 0;
  const int found = FindEntry(address, entry, previous);
  if (found != kFatDone) return found;
  const bool written = WriteLink(previous, entry.NextPage, entry.NextOffset);
  ListChanged();
  return written ? kFatDone : kFatFailed;
}

int TSerialFat::DeleteFile(double stamp) {
  TFileEntry entry;
  std::int64_t previous = 0;
  std::int64_t address = 0;
  const int found = FindFile(stamp, entry, previous, &address);
  if (found != kFatDone) return found;
  const bool written = WriteLink(previous, entry.NextPage, entry.NextOffset);
  ListChanged();
  return written ? kFatDone : kFatFailed;
}

int TSerialFat::ReadEntryData(const TFileEntry& entry, std::vector<std::uint8_t>& data, bool& crcMatches) {
  const std::int64_t at = DataAddress(entry);
  if (entry.Size < 0 || at + entry.Size > Capacity()) return kFatDamaged;
  data = ReadAt(at, entry.Size);
  crcMatches = data.size() == static_cast<std::size_t>(entry.Size) && FileCrc(data) == entry.Crc;
  return kFatDone;
}

int TSerialFat::ReadFileAt(std::int64_t address, std::vector<std::uint8_t>& data, bool& crcMatches) {
  data.clear();
  crcMatches = false;
  TFileEntry entry;
  std::int64_t previous = 0;
  const int found = FindEntry(address, entry, previous);
  return found != kFatDone ? found : ReadEntryData(entry, data, crcMatches);
}

int TSerialFat::ReadFile(double stamp, std::vector<std::uint8_t>& data, bool& crcMatches) {
  data.clear();
  crcMatches = false;
  TFileEntry entry;
  std::int64_t previous = 0;
  const int found = FindFile(stamp, entry, previous);
  return found != kFatDone ? found : ReadEntryData(entry, data, crcMatches);
}

int TSerialFat::RestoreFileAt(const std::string& path, std::int64_t address, bool& crcMatches) {
  std::vector<std::uint8_t> data;
  const int read = ReadFileAt(address, data, crcMatches);
  if (read != kFatDone) return read;
  return WriteFileAtomically(path, data.data(), data.size()) ? kFatDone : kFatFileError;
}

int TSerialFat::RestoreFile(const std::string& path, double stamp, bool& crcMatches) {
  std::vector<std::uint8_t> data;
  const int read = ReadFile(stamp, data, crcMatches);
  if (read != kFatDone) return read;
  return WriteFileAtomically(path, data.data(), data.size()) ? kFatDone : kFatFileError;
}

int TSerialFat::VerifyFiles(std::vector<TVerifiedFile>& files) {
  files.clear();
  std::vector<TListedFile> listed;
  const int result = ListFiles(listed);
  for (const TListedFile& file : listed) {
    TVerifiedFile verified{file, false};
    std::vector<std::uint8_t> data;
    ReadEntryData(file.Entry, data, verified.CrcMatches);
    files.push_back(verified);
  }
  return result;
}

std::int64_t TSerialFat::FreeSize() {
  std::int64_t bytes = 0;
  FreeSpace(bytes);
  return bytes;
}

int TSerialFat::FreeSpace(std::int64_t& bytes) {
  bytes = 0;
  if (mem_->PageSize() <= 1 || mem_->PageCount() == 0) return kFatNoModule;
  const std::int64_t first = FirstEntryAddress();
  if (first == -1) return kFatNoModule;
  if (first == 0) {
    bytes = Capacity() - kTableHeaderSize;
    return kFatDone;
  }
  TFileEntry entry = ReadEntry(first);
  if (FirstEntryUnreadable(entry)) return kFatDamaged;
  std::unordered_set<std::int64_t> seen{first};
  // The files normally lie in chain order; a pack that was cut leaves one
  // copy further on, so the free space starts behind the furthest file.
  std::int64_t end = DataAddress(entry) + entry.Size;
  while ((entry.NextPage != 0 || entry.NextOffset != 0) && entry.NextPage < mem_->PageCount() &&
         entry.NextOffset < mem_->PageSize()) {
    const std::int64_t next = NextAddress(entry);
    if (!seen.insert(next).second || static_cast<std::int64_t>(seen.size()) > MaxEntries()) return kFatDamaged;
    entry = ReadEntry(next);
    end = std::max(end, DataAddress(entry) + entry.Size);
  }
  bytes = std::clamp<std::int64_t>(Capacity() - end, 0, Capacity());
  return kFatDone;
}

bool TSerialFat::WriteCopy(std::int64_t at, TFileEntry entry, std::span<const std::uint8_t> data) {
  SetData(entry, at + kFileEntrySize);
  std::vector<std::uint8_t> block(kFileEntrySize + data.size());
  const auto encoded = entry.Encode();
  std::copy(encoded.begin(), encoded.end(), block.begin());
  std::copy(data.begin(), data.end(), block.begin() + kFileEntrySize);
  return WriteAt(at, block);
}

bool TSerialFat::CanPack() {
  if (!HasModule()) return false;
  const std::int64_t first = FirstEntryAddress();
  return first <= 0 || ChainIsSound(WalkChain(first));
}

// Each file that has to move gets a whole new copy (entry and data) at its
// packed place before the link from the file in front of it (or the header)
// is turned to that copy. Until the link is written the old copy is the one
// listed; afterwards the new one. A new place that overlaps the old copy
// would destroy it while the copy is written, so such a file first goes to
// the free space behind the furthest file and is linked there.
int TSerialFat::Pack() {
  riskyMoves_ = 0;
  if (!HasModule()) return kFatNoModule;
  const std::int64_t first = FirstEntryAddress();
  if (first <= 0) return kFatDone;
  const TChainWalk walk = WalkChain(first);
  std::vector<TExtent> extents;
  if (!ChainIsSound(walk, &extents)) return kFatDamaged;

  std::vector<TFileEntry> entries;
  std::vector<std::int64_t> places;
  std::int64_t freeStart = 0;
  std::int64_t place = kTableHeaderSize;
  for (std::size_t i = 0; i < walk.Addresses.size(); ++i) {
    entries.push_back(ReadEntry(walk.Addresses[i]));
    places.push_back(place);
    place += kFileEntrySize + entries.back().Size;
    freeStart = std::max(freeStart, extents[i].End);
  }
  // A packed place must not cover a file that moves after it (possible only
  // when the chain is out of address order): checked before anything moves.
  std::vector<std::int64_t> laterStart(entries.size() + 1, Capacity());
  for (std::size_t i = entries.size(); i-- > 0;) laterStart[i] = std::min(laterStart[i + 1], extents[i].Start);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::int64_t end = places[i] + kFileEntrySize + entries[i].Size;
    if (laterStart[i + 1] >= end) continue;  // always so in address order
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      if (extents[j].Start < end && extents[j].End > places[i]) return kFatDamaged;
    }
  }

  int result = kFatDone;
  std::int64_t link = 0;  // the header
  for (std::size_t i = 0; i < entries.size() && result == kFatDone; ++i) {
    std::this_thread::yield();
    const std::int64_t at = walk.Addresses[i];
    const TFileEntry& entry = entries[i];
    const std::int64_t data = DataAddress(entry);
    const std::int64_t target = places[i];
    const std::int64_t end = target + kFileEntrySize + entry.Size;
    if (at != target || data != target + kFileEntrySize) {
      const std::vector<std::uint8_t> bytes = ReadAt(data, entry.Size);
      if (static_cast<std::int64_t>(bytes.size()) != entry.Size) {
        result = kFatFailed;
        break;
      }
      if (extents[i].Start < end && extents[i].End > target) {
        if (freeStart + kFileEntrySize + entry.Size <= Capacity()) {
          if (!WriteCopy(freeStart, entry, bytes) || !Relink(link, freeStart)) result = kFatFailed;
        } else {
          ++riskyMoves_;  // no room for a whole copy: the move goes straight from memory
        }
      }
      if (result == kFatDone && (!WriteCopy(target, entry, bytes) || !Relink(link, target))) result = kFatFailed;
    }
    link = target;
  }
  ListChanged();
  return result;
}

}  // namespace banvero
