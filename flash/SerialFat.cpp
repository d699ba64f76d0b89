#include "flash/SerialFat.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "core/Checksum.h"
#include "core/FileIO.h"
#include "flash/FlashStamp.h"
#include "flash/ShortName.h"

namespace banvero {

std::uint16_t FileCrc(std::span<const std::uint8_t> data) {
  return static_cast<std::uint16_t>(
      Checksum(kChecksumModBus, ChecksumInitial(kChecksumModBus), data.data(), data.size()));
}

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
  TChainWalk walk;
  if (first > 0) {
    walk = WalkChain(first);
    std::vector<TExtent> extents;
    if (!ChainIsSound(walk, &extents)) return kFatDamaged;
    lastAddress = walk.Addresses.back();
    // Behind the last file in the chain, or behind a copy that a cut pack
    // left further on.
    at = 0;
    for (const TExtent& extent : extents) at = std::max(at, extent.End);
  }
  // The new entry's own link must never cross a page end (see WriteLink).
  at = LinkOnOnePage(at);
  TCopyRun run;
  if (lastAddress != 0 && LinkChangeTakesTwoPrograms(lastAddress, ReadEntry(lastAddress), at)) {
    if (PlanCopyRun(walk.Addresses, at, entry.Size, run)) at = run.NewAt;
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
  } else if (!run.Places.empty()) {
    linked = WriteCopyRun(walk.Addresses, run);
  } else {
    linked = Relink(lastAddress, at);  // in two programs only without room for copies: counted by WriteLink
  }
  ListChanged();
  return linked ? kFatDone : kFatFailed;
}

// A last entry whose link crosses a page end, in an image written
// elsewhere, may not take the new link in one page program. It gets a copy
// behind the files that already carries the link to the new file, and the
// link in front of it turns to that copy; when that link would take two
// programs as well, the entry in front is copied too, and so on. The copies
// follow one another in chain order and the new file follows them, so the
// list stays in address order. The first copy stands three bytes off, so
// that a later pack can put it on one page without a spare copy.
bool TSerialFat::PlanCopyRun(const std::vector<std::int64_t>& chain, std::int64_t freeStart, std::int64_t newSize,
                             TCopyRun& run) {
  std::vector<TFileEntry> entries;
  for (const std::int64_t address : chain) entries.push_back(ReadEntry(address));
  for (std::size_t from = chain.size(); from-- > 0;) {
    std::vector<std::int64_t> places;
    std::int64_t cursor = freeStart + 3;
    for (std::size_t j = from; j < chain.size(); ++j) {
      places.push_back(LinkOnOnePage(cursor));
      cursor = places.back() + kFileEntrySize + entries[j].Size;
    }
    const std::int64_t newAt = LinkOnOnePage(cursor);
    if (newAt + kFileEntrySize + newSize > Capacity()) return false;  // copying more needs still more room
    if (from == 0 || !LinkChangeTakesTwoPrograms(chain[from - 1], entries[from - 1], places.front())) {
      run.From = from;
      run.Places = places;
      run.NewAt = newAt;
      return true;
    }
  }
  return false;
}

// The copies are written first, each linked to the next and the last to
// the new file; then one link (or the header) turns to the first copy.
bool TSerialFat::WriteCopyRun(const std::vector<std::int64_t>& chain, const TCopyRun& run) {
  for (std::size_t k = 0; k < run.Places.size(); ++k) {
    TFileEntry copy = ReadEntry(chain[run.From + k]);
    const std::vector<std::uint8_t> data = ReadAt(DataAddress(copy), copy.Size);
    if (static_cast<std::int64_t>(data.size()) != copy.Size) return false;
    SetNext(copy, k + 1 < run.Places.size() ? run.Places[k + 1] : run.NewAt);
    if (!WriteCopy(run.Places[k], copy, data)) return false;
  }
  return Relink(run.From == 0 ? 0 : chain[run.From - 1], run.Places.front());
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

bool TSerialFat::LinkStraddles(std::int64_t address) const {
  const std::int64_t pageSize = mem_->PageSize();
  if (pageSize <= 1 || address <= 0) return false;
  const std::int64_t link = address + kFileEntrySize - 4;
  return link / pageSize != (link + 3) / pageSize;
}

std::int64_t TSerialFat::LinkOnOnePage(std::int64_t address) const {
  while (LinkStraddles(address)) ++address;
  return address;
}

// A link changes atomically only within one page: the chip takes a page
// into its buffer and programs it whole (erase and write) when the command
// ends, so a cut leaves that page old or new. A link whose four bytes cross
// a page end takes two programs, and a cut between them leaves half of each,
// pointing anywhere. So the entries this table writes never have such a
// link (LinkOnOnePage), a page whose link bytes stay the same is not
// programmed at all, and the callers that meet such an entry in an image
// written elsewhere go by way of a copy (RelinkSafely); a write that still
// needs both programs is counted in RiskyLinks().
bool TSerialFat::WriteLink(std::int64_t link, std::uint16_t page, std::uint16_t offset) {
  if (link == 0) return SetFirstEntry(page, offset);
  // Only the four bytes of the next position: the rest of the entry is not
  // touched, so a cut cannot damage it.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(page >> 8),
                                 static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8)};
  const std::int64_t at = link + kFileEntrySize - 4;
  if (!LinkStraddles(link)) return WriteAt(at, bytes);
  const std::vector<std::uint8_t> now = ReadAt(at, 4);
  if (now.size() != 4) return false;
  const std::size_t split = static_cast<std::size_t>(mem_->PageSize() - at % mem_->PageSize());
  const bool firstChanges = !std::equal(bytes, bytes + split, now.begin());
  const bool secondChanges = !std::equal(bytes + split, bytes + 4, now.begin() + static_cast<std::ptrdiff_t>(split));
  if (firstChanges && secondChanges) ++riskyLinks_;
  if (firstChanges && !WriteAt(at, std::span<const std::uint8_t>(bytes, split))) return false;
  return !secondChanges || WriteAt(at + static_cast<std::int64_t>(split), std::span<const std::uint8_t>(bytes + split, 4 - split));
}

bool TSerialFat::Relink(std::int64_t link, std::int64_t target) {
  TFileEntry position;
  SetNext(position, target);
  return WriteLink(link, position.NextPage, position.NextOffset);
}

bool TSerialFat::LinkChangeTakesTwoPrograms(std::int64_t address, const TFileEntry& entry,
                                            std::int64_t target) const {
  if (!LinkStraddles(address)) return false;
  TFileEntry linked = entry;
  SetNext(linked, target);
  const auto before = entry.Encode();
  const auto after = linked.Encode();
  const auto split = static_cast<std::ptrdiff_t>(mem_->PageSize() - (address + kFileEntrySize - 4) % mem_->PageSize());
  const auto link = static_cast<std::ptrdiff_t>(kFileEntrySize - 4);
  return !std::equal(before.begin() + link, before.begin() + link + split, after.begin() + link) &&
         !std::equal(before.begin() + link + split, before.end(), after.begin() + link + split);
}

bool TSerialFat::RelinkSafely(const std::vector<std::int64_t>& chain, int index, std::int64_t target,
                              std::int64_t spare) {
  if (index < 0) return Relink(0, target);
  const std::int64_t at = chain[static_cast<std::size_t>(index)];
  const TFileEntry entry = ReadEntry(at);
  TFileEntry linked = entry;
  SetNext(linked, target);
  const std::int64_t copyAt = LinkOnOnePage(spare);
  if (!LinkChangeTakesTwoPrograms(at, entry, target) || copyAt + kFileEntrySize + entry.Size > Capacity()) {
    return Relink(at, target);  // a write in two programs is counted by WriteLink
  }
  // The file gets a copy in the free space that carries the new link; the
  // link in front of it then turns to the copy, in one program (or by the
  // same way again, when that link crosses a page end too).
  const std::vector<std::uint8_t> data = ReadAt(DataAddress(entry), entry.Size);
  if (static_cast<std::int64_t>(data.size()) != entry.Size || !WriteCopy(copyAt, linked, data)) return false;
  return RelinkSafely(chain, index - 1, copyAt, copyAt + kFileEntrySize + entry.Size);
}

int TSerialFat::DeleteAt(std::int64_t address) {
  TFileEntry entry;
  std::int64_t previous = 0;
  const int found = FindEntry(address, entry, previous);
  if (found != kFatDone) return found;
  bool written = false;
  const TChainWalk walk = previous != 0 && LinkStraddles(previous) ? WalkChain(FirstEntryAddress()) : TChainWalk{};
  std::vector<TExtent> extents;
  if (ChainIsSound(walk, &extents) && entry.NextOffset < mem_->PageSize()) {
    // The entry in front has a link across a page end: see RelinkSafely.
    const auto index = std::find(walk.Addresses.begin(), walk.Addresses.end(), previous) - walk.Addresses.begin();
    std::int64_t spare = 0;
    for (const TExtent& extent : extents) spare = std::max(spare, extent.End);
    written = RelinkSafely(walk.Addresses, static_cast<int>(index), NextAddress(entry), spare);
  } else {
    written = WriteLink(previous, entry.NextPage, entry.NextOffset);
  }
  ListChanged();
  return written ? kFatDone : kFatFailed;
}

int TSerialFat::DeleteFile(double stamp) {
  TFileEntry entry;
  std::int64_t previous = 0;
  std::int64_t address = 0;
  const int found = FindFile(stamp, entry, previous, &address);
  return found != kFatDone ? found : DeleteAt(address);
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
//
// Packed places are chosen so that no entry's link crosses a page end (a
// gap of up to three bytes is left in front of such a place): every link
// the pack writes then changes in one page program. An entry found with
// such a link right where the packed files end is moved back by those few
// bytes when that fits in front of the next file and a spare copy has room;
// otherwise it stays as it is, and so does the next file, so that its link
// is never rewritten.
int TSerialFat::PlanPack(TPackPlan& plan, std::int64_t deleting) {
  plan = TPackPlan{};
  if (!HasModule()) return kFatNoModule;
  const std::int64_t first = FirstEntryAddress();
  if (first <= 0) return kFatDone;
  plan.Walk = WalkChain(first);
  if (!ChainIsSound(plan.Walk, &plan.Extents)) return kFatDamaged;
  if (deleting != 0) {
    const auto found = std::find(plan.Walk.Addresses.begin(), plan.Walk.Addresses.end(), deleting);
    if (found != plan.Walk.Addresses.end()) {
      plan.Extents.erase(plan.Extents.begin() + (found - plan.Walk.Addresses.begin()));
      plan.Walk.Addresses.erase(found);
    }
  }
  const std::size_t count = plan.Walk.Addresses.size();
  for (std::size_t i = 0; i < count; ++i) {
    plan.Entries.push_back(ReadEntry(plan.Walk.Addresses[i]));
    plan.FreeStart = std::max(plan.FreeStart, plan.Extents[i].End);
  }
  std::vector<std::int64_t> laterStart(count + 1, Capacity());
  for (std::size_t i = count; i-- > 0;) laterStart[i] = std::min(laterStart[i + 1], plan.Extents[i].Start);

  std::int64_t place = kTableHeaderSize;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t at = plan.Walk.Addresses[i];
    const TExtent& extent = plan.Extents[i];
    const std::int64_t size = kFileEntrySize + plan.Entries[i].Size;
    const std::int64_t target = LinkOnOnePage(place);
    if (target > at && at >= place && (target + size > laterStart[i + 1] || SparePlace(plan, target + size, size) < 0)) {
      plan.Targets.push_back(at);
      plan.Moves.push_back(false);
      plan.ViaSpare.push_back(false);
      place = i + 1 < count ? std::max(extent.End, plan.Extents[i + 1].Start) : extent.End;
      continue;
    }
    plan.Targets.push_back(target);
    const bool moves = at != target || DataAddress(plan.Entries[i]) != target + kFileEntrySize;
    plan.Moves.push_back(moves);
    const bool overlaps = moves && extent.Start < target + size && extent.End > target;
    plan.ViaSpare.push_back(overlaps && SparePlace(plan, target + size, size) >= 0);
    if (overlaps && !plan.ViaSpare.back()) ++plan.Risky;
    place = target + size;
  }
  // A packed place must not cover a file that moves after it (possible only
  // when the chain is out of address order): checked before anything moves.
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t end = plan.Targets[i] + kFileEntrySize + plan.Entries[i].Size;
    if (laterStart[i + 1] >= end) continue;  // always so in address order
    for (std::size_t j = i + 1; j < count; ++j) {
      if (plan.Extents[j].Start < end && plan.Extents[j].End > plan.Targets[i]) return kFatDamaged;
    }
  }
  return kFatDone;
}

std::int64_t TSerialFat::SparePlace(const TPackPlan& plan, std::int64_t targetEnd, std::int64_t size) const {
  const std::int64_t at = std::max(plan.FreeStart, targetEnd);
  return at + size <= Capacity() ? at : -1;
}

// No room for a whole spare copy: the part of the new copy in front of the
// old place goes first (it overwrites nothing listed), then the file leaves
// the list (its link skips to the file behind it), then the rest of the
// copy overwrites the old place, and last the link turns to the copy. A cut
// at any of these page programs leaves every other file listed and whole.
bool TSerialFat::MoveInPlace(std::int64_t link, const TFileEntry& entry, std::int64_t from, std::int64_t target,
                             std::span<const std::uint8_t> bytes) {
  TFileEntry moved = entry;
  SetData(moved, target + kFileEntrySize);
  std::vector<std::uint8_t> block(kFileEntrySize + bytes.size());
  const auto encoded = moved.Encode();
  std::copy(encoded.begin(), encoded.end(), block.begin());
  std::copy(bytes.begin(), bytes.end(), block.begin() + kFileEntrySize);
  const auto front = static_cast<std::size_t>(std::clamp<std::int64_t>(from - target, 0, static_cast<std::int64_t>(block.size())));
  const std::span<const std::uint8_t> all(block);
  if (front > 0 && !WriteAt(target, all.first(front))) return false;
  if (!WriteLink(link, entry.NextPage, entry.NextOffset)) return false;
  if (front < block.size() && !WriteAt(target + static_cast<std::int64_t>(front), all.subspan(front))) return false;
  return Relink(link, target);
}

std::vector<TListedFile> TSerialFat::PackRiskFiles(std::int64_t deleting) {
  std::vector<TListedFile> files;
  TPackPlan plan;
  if (PlanPack(plan, deleting) != kFatDone) return files;
  for (std::size_t i = 0; i < plan.Walk.Addresses.size(); ++i) {
    const std::int64_t target = plan.Targets[i];
    const std::int64_t size = kFileEntrySize + plan.Entries[i].Size;
    const bool overlaps = plan.Extents[i].Start < target + size && plan.Extents[i].End > target;
    if (plan.Moves[i] && overlaps && !plan.ViaSpare[i]) files.push_back({plan.Entries[i], plan.Walk.Addresses[i]});
  }
  return files;
}

int TSerialFat::PackRisk(std::int64_t deleting) {
  TPackPlan plan;
  return PlanPack(plan, deleting) == kFatDone ? plan.Risky : -1;
}

int TSerialFat::Pack() {
  TPackPlan plan;
  const int planned = PlanPack(plan, 0);
  if (planned != kFatDone || plan.Walk.Addresses.empty()) return planned;

  int result = kFatDone;
  std::int64_t link = 0;  // the header
  for (std::size_t i = 0; i < plan.Walk.Addresses.size() && result == kFatDone; ++i) {
    std::this_thread::yield();
    const TFileEntry& entry = plan.Entries[i];
    const std::int64_t data = DataAddress(entry);
    const std::int64_t target = plan.Targets[i];
    const std::int64_t size = kFileEntrySize + entry.Size;
    if (plan.Moves[i]) {
      const std::vector<std::uint8_t> bytes = ReadAt(data, entry.Size);
      if (static_cast<std::int64_t>(bytes.size()) != entry.Size) {
        result = kFatFailed;
        break;
      }
      const bool overlaps = plan.Extents[i].Start < target + size && plan.Extents[i].End > target;
      if (plan.ViaSpare[i]) {
        const std::int64_t spare = SparePlace(plan, target + size, size);
        if (!WriteCopy(spare, entry, bytes) || !Relink(link, spare)) result = kFatFailed;
      } else if (overlaps) {
        riskyMoved_.push_back({entry, plan.Walk.Addresses[i]});
        if (!MoveInPlace(link, entry, plan.Extents[i].Start, target, bytes)) result = kFatFailed;
        link = target;
        continue;
      }
      if (result == kFatDone && (!WriteCopy(target, entry, bytes) || !Relink(link, target))) result = kFatFailed;
    }
    link = target;
  }
  ListChanged();
  return result;
}

}  // namespace banvero
