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

TSerialFat::TSerialFat(std::unique_ptr<TFlashMemory> memory) : mem_(std::move(memory)) {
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

bool TSerialFat::ChainIsSound(const TChainWalk& walk) {
  if (walk.Loops || walk.Addresses.empty()) return false;
  for (std::size_t i = 0; i < walk.Addresses.size(); ++i) {
    const std::int64_t address = walk.Addresses[i];
    if (address < kTableHeaderSize || address + kFileEntrySize > Capacity()) return false;
    const TFileEntry entry = ReadEntry(address);
    const std::int64_t data = DataAddress(entry);
    if (entry.Size < 0 || data < address + kFileEntrySize || data + entry.Size > Capacity()) return false;
    // Positions with an offset past the page end are read as the end of the
    // list by the listing; a chain that has them is not extended.
    if (entry.DataOffset >= mem_->PageSize() || entry.NextOffset >= mem_->PageSize()) return false;
    if (i + 1 < walk.Addresses.size() && walk.Addresses[i + 1] < data + entry.Size) return false;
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
    if (!ChainIsSound(walk)) return kFatDamaged;
    lastAddress = walk.Addresses.back();
    last = ReadEntry(lastAddress);
    at = DataAddress(last) + last.Size;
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

int TSerialFat::FindFile(double stamp, TFileEntry& entry, std::int64_t& previous, std::int64_t* address) {
  previous = 0;
  const std::int64_t first = FirstEntryAddress();
  if (first == -1 || !HasModule()) return kFatNoModule;
  if (first <= 0) return kFatFailed;
  std::unordered_set<std::int64_t> seen;
  std::int64_t before = 0;
  for (std::int64_t at = first;;) {
    if (!seen.insert(at).second || static_cast<std::int64_t>(seen.size()) > MaxEntries()) return kFatDamaged;
    const TFileEntry current = ReadEntry(at);
    if (current.Stamp == stamp) {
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

int TSerialFat::DeleteFile(double stamp) {
  TFileEntry entry;
  std::int64_t previous = 0;
  const int found = FindFile(stamp, entry, previous);
  if (found != kFatDone) return found;
  bool written = false;
  if (previous == 0) {
    written = SetFirstEntry(entry.NextPage, entry.NextOffset);
  } else {
    TFileEntry before = ReadEntry(previous);
    before.NextPage = entry.NextPage;
    before.NextOffset = entry.NextOffset;
    written = WriteEntry(previous, before);
  }
  ListChanged();
  return written ? kFatDone : kFatFailed;
}

int TSerialFat::ReadFile(double stamp, std::vector<std::uint8_t>& data, bool& crcMatches) {
  data.clear();
  crcMatches = false;
  TFileEntry entry;
  std::int64_t previous = 0;
  const int found = FindFile(stamp, entry, previous);
  if (found != kFatDone) return found;
  const std::int64_t at = DataAddress(entry);
  if (entry.Size < 0 || at + entry.Size > Capacity()) return kFatDamaged;
  data = ReadAt(at, entry.Size);
  crcMatches = data.size() == static_cast<std::size_t>(entry.Size) && FileCrc(data) == entry.Crc;
  return kFatDone;
}

int TSerialFat::RestoreFile(const std::string& path, double stamp, bool& crcMatches) {
  std::vector<std::uint8_t> data;
  const int read = ReadFile(stamp, data, crcMatches);
  if (read != kFatDone) return read;
  return WriteFileAtomically(path, data.data(), data.size()) ? kFatDone : kFatFileError;
}

std::int64_t TSerialFat::FreeSize() {
  if (mem_->PageSize() <= 1 || mem_->PageCount() == 0) return 0;
  const std::int64_t first = FirstEntryAddress();
  if (first == -1) return 0;
  if (first == 0) return Capacity() - kTableHeaderSize;
  TFileEntry entry = ReadEntry(first);
  if (entry.Size > Capacity() || entry.Size < 0 || entry.DataPage >= mem_->PageCount() ||
      entry.DataOffset >= mem_->PageSize()) {
    // The first entry is garbage: the list cannot be read, so it is emptied.
    SetFirstEntry(0, 0);
    return Capacity();
  }
  std::unordered_set<std::int64_t> seen{first};
  while ((entry.NextPage != 0 || entry.NextOffset != 0) && entry.NextPage < mem_->PageCount() &&
         entry.NextOffset < mem_->PageSize()) {
    const std::int64_t next = NextAddress(entry);
    if (!seen.insert(next).second || static_cast<std::int64_t>(seen.size()) > MaxEntries()) return 0;
    entry = ReadEntry(next);
  }
  return std::clamp<std::int64_t>(Capacity() - (DataAddress(entry) + entry.Size), 0, Capacity());
}

int TSerialFat::Pack() {
  if (!HasModule()) return kFatNoModule;
  std::int64_t at = FirstEntryAddress();
  if (at <= 0) return kFatDone;
  const TChainWalk walk = WalkChain(at);
  if (!ChainIsSound(walk)) return kFatDamaged;

  int result = kFatDone;
  if (at > kTableHeaderSize) {
    if (!WriteEntry(kTableHeaderSize, ReadEntry(at)) || !SetFirstEntry(0, kTableHeaderSize)) result = kFatFailed;
    at = kTableHeaderSize;
  }
  for (std::size_t step = 0; at > 0 && step < walk.Addresses.size(); ++step) {
    std::this_thread::yield();
    TFileEntry entry = ReadEntry(at);
    const std::int64_t old = DataAddress(entry);
    std::int64_t next = NextAddress(entry);
    if (next >= Capacity()) next = 0;
    if (old <= at + kFileEntrySize && (next == 0 || next <= old + entry.Size)) {
      at = next;
      continue;
    }
    // Read before writing: the moved data and the moved next entry may
    // overlap the old data.
    const std::vector<std::uint8_t> bytes = ReadAt(old, entry.Size);
    SetData(entry, at + kFileEntrySize);
    std::int64_t moved = 0;
    if (next > 0) {
      moved = at + kFileEntrySize + entry.Size;
      if (!WriteEntry(moved, ReadEntry(next))) result = kFatFailed;
      SetNext(entry, moved);
    }
    if (!WriteEntry(at, entry)) result = kFatFailed;
    if (!WriteAt(at + kFileEntrySize, bytes)) result = kFatFailed;
    at = moved;
  }
  ListChanged();
  return result;
}

}  // namespace banvero
