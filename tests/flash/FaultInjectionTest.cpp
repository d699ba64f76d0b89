// A module that loses power or stops answering in the middle of a store must
// never cost the files stored before it, and must leave a usable table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "FlashFixture.h"
#include "core/Checksum.h"
#include "core/FileIO.h"
#include "flash/ImageFlash.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

namespace {

struct StoredFile {
  std::string name;
  double stamp;
  std::vector<std::uint8_t> data;
};

const std::vector<StoredFile>& EarlierFiles() {
  static const std::vector<StoredFile> files = {{"A.BIN", 1.0, Pattern(40, 1)}, {"B.BIN", 2.0, Pattern(60, 2)}};
  return files;
}

// The base image: a small chip holding the earlier files.
std::vector<std::uint8_t> BaseImage() {
  auto module = MakeModule(0x88);
  auto fat = MakeFat(*module);
  for (const StoredFile& file : EarlierFiles()) EXPECT_EQ(fat->StoreNamed(file.data, file.name, file.stamp), kFatDone);
  return module->Memory();
}

void WriteImage(const std::string& path, const std::vector<std::uint8_t>& image) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(image.data()),
                                                                static_cast<std::streamsize>(image.size()));
}

// After power comes back: the earlier files are intact, the new one is
// complete when the store said so and otherwise complete or absent, and the
// table takes another file. The image is checked through plain image
// storage, which behaves as the chip does and keeps the many cases quick.
void ExpectSoundTable(const std::string& image, const StoredFile& interrupted, std::uint64_t cutAt,
                      bool storeDone) {
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(image, 1 << 20, bytes), TReadResult::Ok);
  TSerialFat table(std::make_unique<TImageFlash>(*ChipForStatus(0x88), std::move(bytes)));
  TSerialFat* fat = &table;
  std::vector<TListedFile> files;
  ASSERT_EQ(fat->ListFiles(files), kFatDone) << "cut at " << cutAt;
  ASSERT_GE(files.size(), storeDone ? 3u : 2u) << "cut at " << cutAt;
  ASSERT_LE(files.size(), 3u) << "cut at " << cutAt;
  std::vector<StoredFile> expected = EarlierFiles();
  if (files.size() == 3) expected.push_back(interrupted);
  for (const StoredFile& file : expected) {
    std::vector<std::uint8_t> data;
    bool crcOk = false;
    ASSERT_EQ(fat->ReadFile(file.stamp, data, crcOk), kFatDone) << file.name << ", cut at " << cutAt;
    EXPECT_TRUE(crcOk) << file.name << ", cut at " << cutAt;
    EXPECT_EQ(data, file.data) << file.name << ", cut at " << cutAt;
  }
  const std::int64_t free = fat->FreeSize();
  ASSERT_EQ(fat->StoreNamed(Pattern(20, 9), "D.BIN", 9.0), kFatDone) << "cut at " << cutAt;
  EXPECT_EQ(fat->FreeSize(), free - 34 - 20) << "cut at " << cutAt;
}

// Port accesses of the whole store on an undisturbed module.
std::uint64_t AccessesOfStore(const std::string& image, const std::vector<std::uint8_t>& base, const StoredFile& file) {
  WriteImage(image, base);
  auto module = MakeModule(0x88, image);
  auto fat = MakeFat(*module);
  const std::uint64_t start = module->Accesses();
  EXPECT_EQ(fat->StoreNamed(file.data, file.name, file.stamp), kFatDone);
  return module->Accesses() - start;
}

}  // namespace

// The cut points are shared out among a few test cases so that they run in parallel.
class PowerCut : public ::testing::TestWithParam<int> {};
constexpr int kPowerCutShards = 4;

TEST_P(PowerCut, AtEveryTenthPortAccessDuringAStore) {
  TempDir dir;
  const std::string image = dir.File("module.img");
  const std::vector<std::uint8_t> base = BaseImage();
  // The new file crosses a page end, so the store programs pages that also
  // hold the earlier files and their entries.
  const StoredFile interrupted{"C.BIN", 3.0, Pattern(300, 3)};

  const std::uint64_t storeAccesses = AccessesOfStore(image, base, interrupted);
  ASSERT_GT(storeAccesses, 1000u);

  int failed = 0;
  const std::uint64_t first = 10 * static_cast<std::uint64_t>(GetParam() + 1);
  for (std::uint64_t cutAt = first; cutAt <= storeAccesses + 10; cutAt += 10 * kPowerCutShards) {
    WriteImage(image, base);
    bool done = false;
    {
      auto module = MakeModule(0x88, image);
      auto fat = MakeFat(*module);
      module->InjectFault(TSimFault::PowerCut, cutAt);
      done = fat->StoreNamed(interrupted.data, interrupted.name, interrupted.stamp) == kFatDone;
    }
    if (!done) ++failed;
    ExpectSoundTable(image, interrupted, cutAt, done);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, PowerCut, ::testing::Range(0, kPowerCutShards));

TEST(FaultInjection, ModuleThatStopsAnsweringFailsTheStoreAndLinksNothing) {
  TempDir dir;
  const std::string image = dir.File("module.img");
  const std::vector<std::uint8_t> base = BaseImage();
  const StoredFile interrupted{"C.BIN", 3.0, Pattern(300, 3)};
  // Half way through, the data is being written.
  const std::uint64_t halfWay = AccessesOfStore(image, base, interrupted) / 2;
  WriteImage(image, base);
  {
    auto module = MakeModule(0x88, image);
    auto fat = MakeFat(*module);
    module->InjectFault(TSimFault::StopAnswering, halfWay);
    EXPECT_EQ(fat->StoreNamed(interrupted.data, interrupted.name, interrupted.stamp), kFatFailed);
  }
  ExpectSoundTable(image, interrupted, halfWay, false);
}

namespace {

// A table of files of which some were deleted and are waiting for the pack.
struct PackCase {
  const char* what;
  int chip;
  std::vector<StoredFile> files;
  std::vector<double> deleted;  // stamps
  // Laid out as another program writes a table: every file right behind
  // the one before, whichever page offset its entry gets, and a deleted
  // file only unlinked.
  bool laidByHand = false;
};

std::uint16_t Crc16(const std::vector<std::uint8_t>& data) {
  return static_cast<std::uint16_t>(
      Checksum(kChecksumModBus, ChecksumInitial(kChecksumModBus), data.data(), data.size()));
}

std::vector<std::uint8_t> LaidImage(const PackCase& c, bool withDeletes) {
  const TChipKind& kind = *ChipForStatus(static_cast<std::uint8_t>(c.chip));
  std::vector<std::uint8_t> image(static_cast<std::size_t>(kind.PageSize) * kind.PageCount, 0xFF);
  auto put = [&](std::int64_t at, std::span<const std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + at);
  };
  auto position = [&](std::int64_t address, std::uint16_t& page, std::uint16_t& offset) {
    page = static_cast<std::uint16_t>(address / kind.PageSize);
    offset = static_cast<std::uint16_t>(address % kind.PageSize);
  };
  auto unlinked = [&](const StoredFile& file) {
    return withDeletes && std::find(c.deleted.begin(), c.deleted.end(), file.stamp) != c.deleted.end();
  };
  std::vector<std::int64_t> places;
  std::int64_t at = kTableHeaderSize;
  for (const StoredFile& file : c.files) {
    places.push_back(at);
    at += kFileEntrySize + static_cast<std::int64_t>(file.data.size());
  }
  TTableHeader header = TTableHeader::Fresh();
  bool first = true;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    const StoredFile& file = c.files[i];
    TFileEntry entry;
    entry.SetName(file.name);
    entry.Size = static_cast<std::int32_t>(file.data.size());
    entry.Stamp = file.stamp;
    entry.Crc = Crc16(file.data);
    position(places[i] + kFileEntrySize, entry.DataPage, entry.DataOffset);
    // The next linked file (a deleted one keeps pointing at its follower).
    std::size_t next = i + 1;
    while (next < c.files.size() && unlinked(c.files[next])) ++next;
    if (next < c.files.size()) position(places[next], entry.NextPage, entry.NextOffset);
    put(places[i], entry.Encode());
    put(places[i] + kFileEntrySize, file.data);
    if (first && !unlinked(file)) {
      position(places[i], header.FirstPage, header.FirstOffset);
      first = false;
    }
  }
  put(0, header.Encode());
  return image;
}

const std::vector<PackCase>& PackCases() {
  static const std::vector<PackCase> cases = {
      // Each remaining file moves by less than its own length: old and new
      // places overlap, and the later entries cross page ends.
      {"first of three deleted", 0x88,
       {{"A.BIN", 1.0, Pattern(30, 1)}, {"B.BIN", 2.0, Pattern(400, 2)}, {"C.BIN", 3.0, Pattern(250, 3)}},
       {1.0}},
      // The gap is wider than what follows: plain copies, no overlap.
      {"large middle file deleted", 0x88,
       {{"A.BIN", 1.0, Pattern(90, 4)}, {"B.BIN", 2.0, Pattern(900, 5)}, {"C.BIN", 3.0, Pattern(60, 6)},
        {"D.BIN", 4.0, Pattern(0, 7)}, {"E.BIN", 5.0, Pattern(120, 8)}},
       {2.0}},
      // Two gaps, and a file that ends on a page end.
      {"two gaps", 0x88,
       {{"A.BIN", 1.0, Pattern(221, 9)}, {"B.BIN", 2.0, Pattern(100, 10)}, {"C.BIN", 3.0, Pattern(300, 11)},
        {"D.BIN", 4.0, Pattern(50, 12)}, {"E.BIN", 5.0, Pattern(500, 13)}},
       {2.0, 4.0}},
  };
  return cases;
}

std::vector<std::uint8_t> ImageOf(const PackCase& c, bool withDeletes) {
  if (c.laidByHand) return LaidImage(c, withDeletes);
  auto module = MakeModule(c.chip);
  auto fat = MakeFat(*module);
  for (const StoredFile& file : c.files) EXPECT_EQ(fat->StoreNamed(file.data, file.name, file.stamp), kFatDone);
  if (withDeletes) {
    for (const double stamp : c.deleted) EXPECT_EQ(fat->DeleteFile(stamp), kFatDone);
  }
  return module->Memory();
}

bool Deleted(const PackCase& c, double stamp) {
  return std::find(c.deleted.begin(), c.deleted.end(), stamp) != c.deleted.end();
}

// A packed table: the files lie one behind the other from the header on,
// apart from up to three bytes in front of an entry that keep its link on
// one page, and the free space is one block at the end.
void ExpectPacked(TSerialFat& table, std::int64_t kept, const char* what, std::uint64_t cutAt) {
  std::vector<TListedFile> listed;
  ASSERT_EQ(table.ListFiles(listed), kFatDone) << what << ", cut at " << cutAt;
  std::int64_t end = kTableHeaderSize;
  for (const TListedFile& file : listed) {
    EXPECT_FALSE(table.LinkStraddles(file.Address)) << what << ": " << file.Address << ", cut at " << cutAt;
    EXPECT_GE(file.Address, end) << what << ", cut at " << cutAt;
    EXPECT_LE(file.Address, end + 3) << what << ", cut at " << cutAt;
    end = file.Address + kFileEntrySize + file.Entry.Size;
  }
  EXPECT_EQ(table.FreeSize(), table.Capacity() - end) << what << ", cut at " << cutAt;
  EXPECT_LE(table.Capacity() - kTableHeaderSize - kept - table.FreeSize(), 3 * static_cast<std::int64_t>(listed.size()))
      << what << ", cut at " << cutAt;
}

// After the cut every file that was not deleted is listed once, in order,
// and restores byte for byte; a deleted file may still be listed only when
// the cut came before its unlinking, and then whole as well. The table packs
// to its final layout afterwards.
void ExpectEveryFileWhole(const PackCase& c, const std::string& image, std::uint64_t cutAt) {
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(image, 1 << 22, bytes), TReadResult::Ok);
  TSerialFat table(std::make_unique<TImageFlash>(*ChipForStatus(static_cast<std::uint8_t>(c.chip)), std::move(bytes)),
                   TFatOpening::ReadOnly);
  std::vector<TListedFile> listed;
  ASSERT_EQ(table.ListFiles(listed), kFatDone) << c.what << ", cut at " << cutAt;
  std::size_t at = 0;
  std::int64_t kept = 0;
  for (const StoredFile& file : c.files) {
    const bool present = at < listed.size() && listed[at].Entry.Stamp == file.stamp;
    if (!Deleted(c, file.stamp)) {
      ASSERT_TRUE(present) << c.what << ": " << file.name << " is lost, cut at " << cutAt;
      kept += kFileEntrySize + static_cast<std::int64_t>(file.data.size());
    }
    if (!present) continue;
    std::vector<std::uint8_t> data;
    bool crcOk = false;
    ASSERT_EQ(table.ReadFileAt(listed[at].Address, data, crcOk), kFatDone) << c.what << ", cut at " << cutAt;
    EXPECT_TRUE(crcOk) << c.what << ": " << file.name << ", cut at " << cutAt;
    EXPECT_EQ(data, file.data) << c.what << ": " << file.name << ", cut at " << cutAt;
    ++at;
  }
  EXPECT_EQ(at, listed.size()) << c.what << ", cut at " << cutAt;
  for (const TListedFile& file : listed) {
    if (Deleted(c, file.Entry.Stamp)) {
      ASSERT_EQ(table.DeleteAt(file.Address), kFatDone);
    }
  }
  ASSERT_EQ(table.Pack(), kFatDone) << c.what << ", cut at " << cutAt;
  ExpectPacked(table, kept, c.what, cutAt);
}

// Runs `command` on the image with a power cut after `cutAt` port accesses
// (never when 0) and gives the accesses it made.
std::uint64_t RunCut(const std::string& image, int chip, std::uint64_t cutAt,
                     const std::function<void(TSerialFat&)>& command) {
  auto module = MakeModule(chip, image);
  auto fat = MakeFat(*module);
  if (cutAt > 0) module->InjectFault(TSimFault::PowerCut, cutAt);
  const std::uint64_t start = module->Accesses();
  command(*fat);
  return module->Accesses() - start;
}

void CutThroughout(const PackCase& c, bool deleteFirst, int shard) {
  TempDir dir;
  const std::string image = dir.File("module.img");
  const std::vector<std::uint8_t> base = ImageOf(c, !deleteFirst);
  auto command = [&](TSerialFat& fat) {
    if (deleteFirst) {
      for (const double stamp : c.deleted) fat.DeleteFile(stamp);
    }
    fat.Pack();
  };
  WriteImage(image, base);
  const std::uint64_t total = RunCut(image, c.chip, 0, command);
  ASSERT_GT(total, 1000u) << c.what;
  // About 150 cuts per shard, spread over the whole command and offset per
  // shard, so they fall in every phase of every page program.
  const std::uint64_t stride = std::max<std::uint64_t>(7, total / 150) | 1;
  for (std::uint64_t cutAt = 1 + static_cast<std::uint64_t>(shard) * (stride / kPowerCutShards + 1);
       cutAt <= total + stride; cutAt += stride) {
    WriteImage(image, base);
    RunCut(image, c.chip, cutAt, command);
    ExpectEveryFileWhole(c, image, cutAt);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

class PackPowerCut : public ::testing::TestWithParam<int> {};

TEST_P(PackPowerCut, EveryFileStaysWholeWhereverAPackIsCut) {
  for (const PackCase& c : PackCases()) {
    CutThroughout(c, false, GetParam());
    if (HasFatalFailure()) return;
  }
}

TEST_P(PackPowerCut, EveryFileStaysWholeWhereverADeleteWithPackIsCut) {
  for (const PackCase& c : PackCases()) {
    CutThroughout(c, true, GetParam());
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, PackPowerCut, ::testing::Range(0, kPowerCutShards));

namespace {

// Files whose entries start at page offsets 231 to 233 of 264-byte pages,
// where the four link bytes at the entry's end cross into the next page.
const std::vector<PackCase>& LinkAcrossPageCases() {
  static const std::vector<PackCase> cases = [] {
    std::vector<PackCase> out;
    for (const int offset : {231, 232, 233}) {
      // A fills up to page 1, offset `offset`, where B's entry starts.
      const std::size_t fill = static_cast<std::size_t>(264 + offset - kTableHeaderSize - kFileEntrySize);
      // The file behind B is deleted: B's link changes, on both pages (C
      // starts on another page, at an offset of 256 or more).
      out.push_back({"deleted behind an entry whose link crosses a page end", 0x88,
                     {{"A.BIN", 1.0, Pattern(fill, 1)}, {"B.BIN", 2.0, Pattern(300, 2)},
                      {"X.BIN", 3.0, Pattern(451, 3)}, {"C.BIN", 4.0, Pattern(200, 4)}},
                     {3.0}, true});
      // A deleted first file: the pack would put B's entry at that offset.
      out.push_back({"a pack that moves an entry to where its link crosses a page end", 0x88,
                     {{"D.BIN", 1.0, Pattern(100, 5)}, {"A.BIN", 2.0, Pattern(fill - kFileEntrySize - 100, 6)},
                      {"B.BIN", 3.0, Pattern(300, 7)}, {"C.BIN", 4.0, Pattern(200, 8)}},
                     {1.0}, true});
    }
    return out;
  }();
  return cases;
}

// The chip programs a page whole when the command ends, so every cut
// between two page programs leaves the same image: a cut one access before
// each program's end reaches every state a cut at any access can leave.
void CutAtEveryProgram(const PackCase& c, bool deleteFirst, int shard) {
  TempDir dir;
  const std::string image = dir.File("module.img");
  const std::vector<std::uint8_t> base = ImageOf(c, !deleteFirst);
  auto command = [&](TSerialFat& fat) {
    if (deleteFirst) {
      for (const double stamp : c.deleted) EXPECT_EQ(fat.DeleteFile(stamp), kFatDone);
    }
    EXPECT_EQ(fat.Pack(), kFatDone);
    EXPECT_EQ(fat.RiskyLinks(), 0);
    EXPECT_EQ(fat.RiskyMoves(), 0);
  };
  WriteImage(image, base);
  std::vector<std::uint64_t> programs;
  {
    auto module = MakeModule(c.chip, image);
    auto fat = MakeFat(*module);
    const std::uint64_t start = module->Accesses();
    command(*fat);
    for (const std::uint64_t at : module->ProgramAccesses()) programs.push_back(at - start);
  }
  ASSERT_GT(programs.size(), 3u) << c.what;
  ExpectEveryFileWhole(c, image, 0);
  for (std::size_t k = static_cast<std::size_t>(shard); k < programs.size(); k += kPowerCutShards) {
    WriteImage(image, base);
    RunCut(image, c.chip, programs[k] - 1, [&](TSerialFat& fat) {
      if (deleteFirst) {
        for (const double stamp : c.deleted) fat.DeleteFile(stamp);
      }
      fat.Pack();
    });
    ExpectEveryFileWhole(c, image, programs[k] - 1);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

TEST_P(PackPowerCut, LinksAcrossAPageEndStayWholeWhereverAPackIsCut) {
  for (const PackCase& c : LinkAcrossPageCases()) {
    CutAtEveryProgram(c, false, GetParam());
    if (HasFatalFailure()) return;
  }
}

TEST_P(PackPowerCut, LinksAcrossAPageEndStayWholeWhereverADeleteWithPackIsCut) {
  for (const PackCase& c : LinkAcrossPageCases()) {
    CutAtEveryProgram(c, true, GetParam());
    if (HasFatalFailure()) return;
  }
}

TEST(FaultInjection, PackMovesOverlappingFilesByWayOfTheFreeSpace) {
  // Without the free space the move of an overlapping file cannot keep a
  // whole copy: it is counted, so the caller can tell.
  for (const bool roomy : {true, false}) {
    auto fat = std::make_unique<TSerialFat>(std::make_unique<TImageFlash>(*ChipForStatus(0x88), std::vector<std::uint8_t>()));
    const std::int64_t fill = roomy ? 400 : 264 * 512 - 9 - 3 * 34 - 30 - 400;
    ASSERT_EQ(fat->StoreNamed(Pattern(30, 1), "A", 1.0), kFatDone);
    ASSERT_EQ(fat->StoreNamed(Pattern(400, 2), "B", 2.0), kFatDone);
    ASSERT_EQ(fat->StoreNamed(Pattern(static_cast<std::size_t>(fill), 3), "C", 3.0), kFatDone);
    ASSERT_EQ(fat->DeleteFile(1.0), kFatDone);
    ASSERT_EQ(fat->Pack(), kFatDone);
    EXPECT_EQ(fat->RiskyMoves(), roomy ? 0 : 2) << roomy;
    std::vector<std::uint8_t> data;
    bool crcOk = false;
    ASSERT_EQ(fat->ReadFileAt(9, data, crcOk), kFatDone);
    EXPECT_EQ(data, Pattern(400, 2));
    ASSERT_EQ(fat->ReadFileAt(9 + 34 + 400, data, crcOk), kFatDone);
    EXPECT_TRUE(crcOk);
  }
}

// A store behind a last entry whose link crosses a page end, in an image
// written elsewhere: wherever it is cut, the earlier files stay whole and
// the new one is whole or absent.
TEST(FaultInjection, StoreBehindALastEntryWhoseLinkCrossesAPageEndSurvivesEveryCut) {
  TempDir dir;
  const std::string image = dir.File("module.img");
  for (const int offset : {231, 232, 233}) {
    const auto fill = static_cast<std::size_t>(264 + offset - kTableHeaderSize - kFileEntrySize);
    const PackCase c{"store", 0x88, {{"A.BIN", 1.0, Pattern(fill, 1)}, {"B.BIN", 2.0, Pattern(90, 2)}}, {}, true};
    const StoredFile added{"C.BIN", 3.0, Pattern(150, 3)};
    const std::vector<std::uint8_t> base = LaidImage(c, false);
    WriteImage(image, base);
    std::vector<std::uint64_t> programs;
    {
      auto module = MakeModule(0x88, image);
      auto fat = MakeFat(*module);
      ASSERT_TRUE(fat->LinkStraddles(264 + offset));
      const std::uint64_t start = module->Accesses();
      ASSERT_EQ(fat->StoreNamed(added.data, added.name, added.stamp), kFatDone) << offset;
      EXPECT_EQ(fat->RiskyLinks(), 0) << offset;
      for (const std::uint64_t at : module->ProgramAccesses()) programs.push_back(at - start);
    }
    programs.push_back(programs.back() + 1);  // the uncut store
    for (const std::uint64_t programEnd : programs) {
      WriteImage(image, base);
      bool done = false;
      RunCut(image, 0x88, programEnd - 1,
             [&](TSerialFat& fat) { done = fat.StoreNamed(added.data, added.name, added.stamp) == kFatDone; });
      std::vector<std::uint8_t> bytes;
      ASSERT_EQ(ReadWholeFile(image, 1 << 20, bytes), TReadResult::Ok);
      TSerialFat table(std::make_unique<TImageFlash>(*ChipForStatus(0x88), std::move(bytes)), TFatOpening::ReadOnly);
      std::vector<TListedFile> listed;
      ASSERT_EQ(table.ListFiles(listed), kFatDone) << offset << ", cut at " << programEnd - 1;
      ASSERT_EQ(listed.size(), done ? 3u : listed.size()) << offset << ", cut at " << programEnd - 1;
      ASSERT_GE(listed.size(), 2u) << offset << ", cut at " << programEnd - 1;
      ASSERT_LE(listed.size(), 3u) << offset << ", cut at " << programEnd - 1;
      std::vector<StoredFile> expected = c.files;
      if (listed.size() == 3) expected.push_back(added);
      for (std::size_t i = 0; i < listed.size(); ++i) {
        std::vector<std::uint8_t> data;
        bool crcOk = false;
        ASSERT_EQ(table.ReadFileAt(listed[i].Address, data, crcOk), kFatDone);
        EXPECT_EQ(data, expected[i].data) << offset << ": " << expected[i].name << ", cut at " << programEnd - 1;
      }
      // The table takes the next file and packs.
      ASSERT_EQ(table.StoreNamed(Pattern(20, 9), "D.BIN", 9.0), kFatDone) << offset << ", cut at " << programEnd - 1;
      ASSERT_EQ(table.Pack(), kFatDone);
      EXPECT_EQ(table.RiskyLinks() + table.RiskyMoves(), 0);
    }
  }
}

// On a full module an entry whose link crosses a page end, with a gap
// behind it, cannot be put on one page without a spare copy: it stays, and
// so does the file behind it, whose move would rewrite that link.
TEST(FaultInjection, OnAFullModuleAnEntryWhoseLinkCrossesAPageEndKeepsItsLink) {
  const auto fill = static_cast<std::size_t>(264 + 233 - kTableHeaderSize - kFileEntrySize);
  const std::int64_t behindX = kTableHeaderSize + kFileEntrySize + static_cast<std::int64_t>(fill) + 2 * kFileEntrySize + 300 + 300;
  const auto last = static_cast<std::size_t>(264 * 512 - behindX - kFileEntrySize - 10);
  const PackCase c{"full", 0x88,
                   {{"A.BIN", 1.0, Pattern(fill, 1)}, {"B.BIN", 2.0, Pattern(300, 2)}, {"X.BIN", 3.0, Pattern(300, 3)},
                    {"C.BIN", 4.0, Pattern(last, 4)}},
                   {3.0}, true};
  for (const bool deleteHere : {false, true}) {
    TSerialFat table(std::make_unique<TImageFlash>(*ChipForStatus(0x88), LaidImage(c, !deleteHere)));
    if (deleteHere) {
      // Deleting X rewrites both halves of B's link: without room for a copy
      // of B, in place.
      ASSERT_EQ(table.DeleteFile(3.0), kFatDone);
      EXPECT_EQ(table.RiskyLinks(), 1);
    }
    EXPECT_EQ(table.PackRisk(), 0);
    ASSERT_EQ(table.Pack(), kFatDone);
    EXPECT_EQ(table.RiskyMoves(), 0);
    EXPECT_EQ(table.RiskyLinks(), deleteHere ? 1 : 0);
    std::vector<TListedFile> listed;
    ASSERT_EQ(table.ListFiles(listed), kFatDone);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].Address, 264 + 233);
    EXPECT_EQ(listed[2].Address, behindX);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      std::vector<std::uint8_t> data;
      bool crcOk = false;
      ASSERT_EQ(table.ReadFileAt(listed[i].Address, data, crcOk), kFatDone);
      EXPECT_EQ(data, c.files[i < 2 ? i : 3].data);
    }
  }
}

TEST(FaultInjection, EntriesThisTableWritesKeepTheirLinkOnOnePage) {
  TSerialFat table(std::make_unique<TImageFlash>(*ChipForStatus(0x88), std::vector<std::uint8_t>()));
  // Page offsets 231 to 233 of 264-byte pages put the link across the page end.
  struct Row { std::int64_t address; bool straddles; std::int64_t onOnePage; };
  for (const Row row : {Row{264 + 230, false, 264 + 230}, Row{264 + 231, true, 264 + 234},
                        Row{264 + 232, true, 264 + 234}, Row{264 + 233, true, 264 + 234},
                        Row{264 + 234, false, 264 + 234}, Row{9, false, 9}}) {
    EXPECT_EQ(table.LinkStraddles(row.address), row.straddles) << row.address;
    EXPECT_EQ(table.LinkOnOnePage(row.address), row.onOnePage) << row.address;
  }
  // The second file would start at page offset 232.
  ASSERT_EQ(table.StoreNamed(Pattern(264 + 232 - 9 - 34, 1), "A", 1.0), kFatDone);
  ASSERT_EQ(table.StoreNamed(Pattern(50, 2), "B", 2.0), kFatDone);
  std::vector<TListedFile> listed;
  ASSERT_EQ(table.ListFiles(listed), kFatDone);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].Address, 264 + 234);
  EXPECT_EQ(table.FreeSize(), 264 * 512 - (264 + 234 + 34 + 50));
}

// A store behind two entries whose links cross a page end, in an image
// written elsewhere: the copies that let the new file be linked in one page
// program keep the list in address order, so a store that appends behind
// the last entry of the list, as every copy of the table does, overwrites
// nothing listed.
TEST(FaultInjection, StoreBehindLinksAcrossPageEndsKeepsTheListInAddressOrder) {
  // B's entry starts at page 1, offset 232 and C's at page 3, offset 232:
  // both links cross a page end, and changing either takes two programs.
  const PackCase c{"two links across page ends", 0x88,
                   {{"A.BIN", 1.0, Pattern(264 + 232 - 9 - 34, 1)},
                    {"B.BIN", 2.0, Pattern(3 * 264 + 232 - (264 + 232) - 34, 2)},
                    {"C.BIN", 3.0, Pattern(150, 3)}},
                   {}, true};
  TSerialFat table(std::make_unique<TImageFlash>(*ChipForStatus(0x88), LaidImage(c, false)));
  ASSERT_TRUE(table.LinkStraddles(264 + 232));
  ASSERT_TRUE(table.LinkStraddles(3 * 264 + 232));
  std::vector<StoredFile> files = c.files;
  files.push_back({"D.BIN", 4.0, Pattern(80, 4)});
  ASSERT_EQ(table.StoreNamed(files.back().data, files.back().name, files.back().stamp), kFatDone);
  EXPECT_EQ(table.RiskyLinks(), 0);

  // Appended as the stored format describes: behind the last entry's data,
  // then linked from it.
  const StoredFile appended{"E.BIN", 5.0, Pattern(200, 5)};
  std::vector<TListedFile> listed;
  ASSERT_EQ(table.ListFiles(listed), kFatDone);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_GT(listed[1].Address, 3 * 264 + 232) << "B and C were copied behind the files";
  TFileEntry last = listed.back().Entry;
  const std::int64_t at = last.DataPage * 264 + last.DataOffset + last.Size;
  TFileEntry entry;
  entry.SetName(appended.name);
  entry.Size = static_cast<std::int32_t>(appended.data.size());
  entry.Stamp = appended.stamp;
  entry.Crc = Crc16(appended.data);
  entry.DataPage = static_cast<std::uint16_t>((at + kFileEntrySize) / 264);
  entry.DataOffset = static_cast<std::uint16_t>((at + kFileEntrySize) % 264);
  ASSERT_TRUE(table.WriteEntry(at, entry));
  ASSERT_TRUE(table.Mem().WriteData(appended.data, static_cast<int>((at + kFileEntrySize) / 264),
                                    static_cast<int>((at + kFileEntrySize) % 264)));
  last.NextPage = static_cast<std::uint16_t>(at / 264);
  last.NextOffset = static_cast<std::uint16_t>(at % 264);
  ASSERT_TRUE(table.WriteEntry(listed.back().Address, last));
  files.push_back(appended);

  ASSERT_EQ(table.ListFiles(listed), kFatDone);
  ASSERT_EQ(listed.size(), files.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (i > 0) EXPECT_GT(listed[i].Address, listed[i - 1].Address) << files[i].name;
    std::vector<std::uint8_t> data;
    bool crcOk = false;
    ASSERT_EQ(table.ReadFileAt(listed[i].Address, data, crcOk), kFatDone) << files[i].name;
    EXPECT_TRUE(crcOk) << files[i].name;
    EXPECT_EQ(data, files[i].data) << files[i].name;
  }
}
