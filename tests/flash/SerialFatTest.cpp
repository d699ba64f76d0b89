// The file table on the simulated module: the on-chip format byte for byte,
// every operation's result codes, packing, repair and damaged chains.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

#include "FlashFixture.h"
#include "core/Checksum.h"
#include "flash/ImageFlash.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

namespace {

constexpr std::int64_t kSmallCapacity = 264 * 512;  // chip 0x88

std::vector<std::uint8_t> Header(const TSimulatedModule& module) { return Slice(module.Memory(), 0, 9); }

std::uint16_t ModbusCrc(const std::vector<std::uint8_t>& data) {
  return static_cast<std::uint16_t>(Checksum(kChecksumModBus, ChecksumInitial(kChecksumModBus), data.data(), data.size()));
}

// Writes an entry straight into the chip through the table's own memory.
void PutEntry(TSerialFat& fat, std::int64_t address, const TFileEntry& entry) { ASSERT_TRUE(fat.WriteEntry(address, entry)); }

TFileEntry EntryAt(int size, std::int64_t data, std::int64_t next, double stamp, int pageSize = 264) {
  TFileEntry entry;
  entry.SetName("F.BIN");
  entry.Size = size;
  entry.Stamp = stamp;
  entry.DataPage = static_cast<std::uint16_t>(data / pageSize);
  entry.DataOffset = static_cast<std::uint16_t>(data % pageSize);
  entry.NextPage = static_cast<std::uint16_t>(next / pageSize);
  entry.NextOffset = static_cast<std::uint16_t>(next % pageSize);
  return entry;
}

}  // namespace

TEST(SerialFat, BlankChipIsFormattedAtCreation) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  EXPECT_TRUE(fat->HasModule());
  EXPECT_EQ(Header(*module), (std::vector<std::uint8_t>{'S', 'H', 'C', 'M', 0, 0, 0, 0, 0}));
  EXPECT_EQ(module->Memory()[9], 0xFF);  // the rest of page 0 stays as it was
  EXPECT_EQ(fat->FirstEntryAddress(), 0);
  EXPECT_EQ(fat->FreeSize(), 264 * 1024 - 9);
}

TEST(SerialFat, FirstFileGoesRightBehindTheHeader) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  const std::vector<std::uint8_t> data = Pattern(100, 1);
  const double stamp = 45000.75;
  ASSERT_EQ(fat->StoreNamed(data, "HELLO.$$$", stamp), kFatDone);

  const std::vector<std::uint8_t>& m = module->Memory();
  EXPECT_EQ(Header(*module), (std::vector<std::uint8_t>{'S', 'H', 'C', 'M', 0, 0, 0, 9, 0}));
  std::vector<std::uint8_t> name(12, 0);
  std::memcpy(name.data(), "HELLO.$$$", 9);
  EXPECT_EQ(Slice(m, 9, 12), name);
  EXPECT_EQ(Slice(m, 21, 4), (std::vector<std::uint8_t>{100, 0, 0, 0}));
  std::uint8_t stampBytes[8];
  const auto bits = std::bit_cast<std::uint64_t>(stamp);
  for (int i = 0; i < 8; ++i) stampBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  EXPECT_EQ(Slice(m, 25, 8), std::vector<std::uint8_t>(stampBytes, stampBytes + 8));
  EXPECT_EQ(Le16(m, 33), 0);   // data page
  EXPECT_EQ(Le16(m, 35), 43);  // data offset
  EXPECT_EQ(Le16(m, 37), ModbusCrc(data));
  EXPECT_EQ(Le16(m, 39), 0);  // next page
  EXPECT_EQ(Le16(m, 41), 0);  // next offset
  EXPECT_EQ(Slice(m, 43, 100), data);
}

TEST(SerialFat, SecondFileFollowsTheFirstAndIsLinked) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed(Pattern(100, 1), "A.BIN", 1.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(100, 2), "B.BIN", 2.0), kFatDone);
  const std::vector<std::uint8_t>& m = module->Memory();
  EXPECT_EQ(Le16(m, 9 + 30), 0);
  EXPECT_EQ(Le16(m, 9 + 32), 143);
  EXPECT_EQ(Le16(m, 143 + 24), 0);
  EXPECT_EQ(Le16(m, 143 + 26), 177);
  EXPECT_EQ(Slice(m, 177, 100), Pattern(100, 2));

  std::vector<TListedFile> files;
  ASSERT_EQ(fat->ListFiles(files), kFatDone);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Address, 9);
  EXPECT_EQ(files[1].Address, 143);
  EXPECT_EQ(files[1].Entry.NameBytes(), "B.BIN");
  EXPECT_EQ(fat->FreeSize(), 264 * 1024 - 277);
}

TEST(SerialFat, CapacityExactlyReachedAndOneByteOver) {
  struct Case {
    std::int64_t size;
    int result;
  };
  for (const Case& c : {Case{kSmallCapacity - 9 - 34, kFatDone}, Case{kSmallCapacity - 9 - 34 + 1, kFatNoSpace}}) {
    auto module = MakeModule(0x88);
    auto fat = MakeFat(*module);
    const std::vector<std::uint8_t> before = module->Memory();
    const auto data = Pattern(static_cast<std::size_t>(c.size), 4);
    EXPECT_EQ(fat->StoreNamed(data, "FULL.BIN", 3.0), c.result) << c.size;
    if (c.result == kFatDone) {
      EXPECT_EQ(fat->FreeSize(), 0);
      EXPECT_EQ(Slice(module->Memory(), 43, data.size()), data);
    } else {
      EXPECT_EQ(module->Memory(), before);  // nothing written
    }
  }
}

TEST(SerialFat, DeleteFirstOfThreeThenPackMovesEverythingForward) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed(Pattern(300, 1), "ONE", 1.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(200, 2), "TWO", 2.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(50, 3), "THREE", 3.0), kFatDone);
  int changes = 0;
  fat->OnListChange = [&] { ++changes; };

  ASSERT_EQ(fat->DeleteFile(1.0), kFatDone);
  EXPECT_EQ(fat->FirstEntryAddress(), 9 + 34 + 300);
  ASSERT_EQ(fat->Pack(), kFatDone);
  EXPECT_EQ(changes, 2);

  std::vector<TListedFile> files;
  ASSERT_EQ(fat->ListFiles(files), kFatDone);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Address, 9);
  EXPECT_EQ(files[0].Entry.DataPage * 264 + files[0].Entry.DataOffset, 43);
  EXPECT_EQ(files[1].Address, 43 + 200);
  EXPECT_EQ(files[1].Entry.DataPage * 264 + files[1].Entry.DataOffset, 43 + 200 + 34);
  EXPECT_EQ(Slice(module->Memory(), 43, 200), Pattern(200, 2));
  EXPECT_EQ(Slice(module->Memory(), 277, 50), Pattern(50, 3));
  EXPECT_EQ(fat->FreeSize(), 264 * 1024 - 9 - (34 + 200) - (34 + 50));

  bool crcOk = false;
  std::vector<std::uint8_t> data;
  ASSERT_EQ(fat->ReadFile(3.0, data, crcOk), kFatDone);
  EXPECT_TRUE(crcOk);
  EXPECT_EQ(data, Pattern(50, 3));
}

TEST(SerialFat, PackWithNothingToMoveOrNoFiles) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  int changes = 0;
  fat->OnListChange = [&] { ++changes; };
  EXPECT_EQ(fat->Pack(), kFatDone);
  EXPECT_EQ(changes, 0);  // no files: nothing raised
  ASSERT_EQ(fat->StoreNamed(Pattern(10, 1), "A", 1.0), kFatDone);
  const std::vector<std::uint8_t> before = module->Memory();
  EXPECT_EQ(fat->Pack(), kFatDone);
  EXPECT_EQ(module->Memory(), before);
}

TEST(SerialFat, BlankStateReportsNoModule) {
  auto module = MakeModule();
  {
    auto fat = MakeFat(*module);
    ASSERT_EQ(fat->StoreNamed(Pattern(10, 1), "A", 1.0), kFatDone);
    TTableHeader header = TTableHeader::Fresh();
    header.State = kTableBlank;
    ASSERT_TRUE(fat->Mem().WriteData(header.Encode(), 0, 0));
    EXPECT_EQ(fat->FirstEntryAddress(), -1);
    EXPECT_EQ(fat->StoreNamed(Pattern(10, 1), "B", 2.0), kFatNoModule);
    EXPECT_EQ(fat->FreeSize(), 0);
    TFileEntry entry;
    std::int64_t previous = 0;
    EXPECT_EQ(fat->FindFile(1.0, entry, previous), kFatNoModule);
  }
  auto reopened = MakeFat(*module);  // formatted again at creation
  EXPECT_EQ(Header(*module), (std::vector<std::uint8_t>{'S', 'H', 'C', 'M', 0, 0, 0, 0, 0}));
  EXPECT_EQ(reopened->FirstEntryAddress(), 0);
}

TEST(SerialFat, ForeignModuleIsFormattedButTheRestOfPageZeroStays) {
  auto module = MakeModule();
  {
    auto mem = MakeMem(*module);
    mem->DetectChip();
    ASSERT_TRUE(mem->WriteData(Pattern(264, 50), 0, 0));
  }
  auto fat = MakeFat(*module);
  EXPECT_EQ(Header(*module), (std::vector<std::uint8_t>{'S', 'H', 'C', 'M', 0, 0, 0, 0, 0}));
  EXPECT_EQ(Slice(module->Memory(), 9, 255), Slice(Pattern(264, 50), 9, 255));
}

TEST(SerialFat, NoChipMeansNoModuleEverywhere) {
  auto fat = std::make_unique<TSerialFat>(std::make_unique<TSerialMem>(std::make_unique<TsPort>(nullptr), false));
  EXPECT_FALSE(fat->HasModule());
  EXPECT_EQ(fat->FirstEntryAddress(), -1);
  EXPECT_EQ(fat->StoreNamed(Pattern(10, 1), "A", 1.0), kFatNoModule);
  EXPECT_EQ(fat->Pack(), kFatNoModule);
  EXPECT_EQ(fat->DeleteFile(1.0), kFatNoModule);
  EXPECT_EQ(fat->FreeSize(), 0);
  std::vector<TListedFile> files;
  EXPECT_EQ(fat->ListFiles(files), kFatNoModule);
}

TEST(SerialFat, EqualStampsTakeTheFirstInTheChain) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed(Pattern(20, 1), "FIRST", 7.5), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(30, 2), "SECOND", 7.5), kFatDone);
  std::vector<std::uint8_t> data;
  bool crcOk = false;
  ASSERT_EQ(fat->ReadFile(7.5, data, crcOk), kFatDone);
  EXPECT_EQ(data, Pattern(20, 1));
  ASSERT_EQ(fat->DeleteFile(7.5), kFatDone);
  std::vector<TListedFile> files;
  ASSERT_EQ(fat->ListFiles(files), kFatDone);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Entry.NameBytes(), "SECOND");
  EXPECT_EQ(fat->DeleteFile(99.0), kFatFailed);  // not found
}

TEST(SerialFat, ZeroByteFile) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed({}, "EMPTY", 1.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(5, 1), "NEXT", 2.0), kFatDone);
  std::vector<TListedFile> files;
  ASSERT_EQ(fat->ListFiles(files), kFatDone);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Entry.Size, 0);
  EXPECT_EQ(files[0].Entry.DataOffset, 43);
  EXPECT_EQ(files[1].Address, 43);
  TempDir dir;
  bool crcOk = false;
  ASSERT_EQ(fat->RestoreFile(dir.File("empty"), 1.0, crcOk), kFatDone);
  EXPECT_TRUE(crcOk);
  EXPECT_EQ(ReadBytes(dir.File("empty")), "");
}

TEST(SerialFat, RestoreWritesTheStoredBytesAndTellsWhenTheCrcNoLongerMatches) {
  TempDir dir;
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  const std::vector<std::uint8_t> data = Pattern(700, 9);
  ASSERT_EQ(fat->StoreNamed(data, "DATA", 4.0), kFatDone);
  bool crcOk = false;
  ASSERT_EQ(fat->RestoreFile(dir.File("good"), 4.0, crcOk), kFatDone);
  EXPECT_TRUE(crcOk);
  EXPECT_EQ(ReadBytes(dir.File("good")), std::string(data.begin(), data.end()));

  std::vector<std::uint8_t> damaged = data;
  damaged[500] ^= 0x10;
  ASSERT_TRUE(fat->Mem().WriteData(std::vector<std::uint8_t>{damaged[500]}, (43 + 500) / 264, (43 + 500) % 264));
  ASSERT_EQ(fat->RestoreFile(dir.File("bad"), 4.0, crcOk), kFatDone);
  EXPECT_FALSE(crcOk);
  EXPECT_EQ(ReadBytes(dir.File("bad")), std::string(damaged.begin(), damaged.end()));

  EXPECT_EQ(fat->RestoreFile(dir.File("no-such-folder/x"), 4.0, crcOk), kFatFileError);
  EXPECT_EQ(fat->RestoreFile(dir.File("other"), 5.0, crcOk), kFatFailed);
}

TEST(SerialFat, RepairDropsOnlyAnUnreadableFirstEntry) {
  struct Case {
    const char* what;
    int size;
    std::int64_t data;
    std::int64_t next;  // the damaged entry's link
    bool filesBehindStay;
  };
  const std::int64_t second = 9 + 34 + 10;
  for (const Case& c : {Case{"size beyond the chip", 300000, 43, second, true},
                        Case{"negative size", -5, 43, second, true},
                        Case{"data page beyond the chip", 10, 1024LL * 264 + 3, second, true},
                        Case{"its link unreadable too", 300000, 43, 1000LL * 264 + 100, false}}) {
    auto module = MakeModule();
    auto fat = MakeFat(*module);
    ASSERT_EQ(fat->StoreNamed(Pattern(10, 1), "A", 1.0), kFatDone);
    ASSERT_EQ(fat->StoreNamed(Pattern(20, 2), "B", 2.0), kFatDone);
    ASSERT_EQ(fat->StoreNamed(Pattern(30, 3), "C", 3.0), kFatDone);
    PutEntry(*fat, 9, EntryAt(c.size, c.data, c.next, 1.0));
    const std::vector<std::uint8_t> before = module->Memory();
    std::int64_t free = -1;
    EXPECT_EQ(fat->FreeSpace(free), kFatDamaged) << c.what;
    EXPECT_EQ(fat->FreeSize(), 0) << c.what;
    EXPECT_EQ(module->Memory(), before) << c.what;  // a query writes nothing

    TRepairReport report;
    ASSERT_EQ(fat->Repair(report, true), kFatDone) << c.what;
    std::vector<TListedFile> files;
    ASSERT_EQ(fat->ListFiles(files), kFatDone) << c.what;
    if (c.filesBehindStay) {
      EXPECT_TRUE(report.FirstEntryDropped) << c.what;
      ASSERT_EQ(report.Dropped.size(), 1u) << c.what;
      ASSERT_EQ(files.size(), 2u) << c.what;
      std::vector<std::uint8_t> data;
      bool crcOk = false;
      ASSERT_EQ(fat->ReadFile(3.0, data, crcOk), kFatDone) << c.what;
      EXPECT_EQ(data, Pattern(30, 3)) << c.what;
      EXPECT_EQ(fat->FreeSize(), 264 * 1024 - (second + 34 + 20 + 34 + 30)) << c.what;
    } else {
      EXPECT_TRUE(report.ListEmptied) << c.what;
      EXPECT_TRUE(files.empty()) << c.what;
      EXPECT_EQ(fat->FreeSize(), 264 * 1024 - 9) << c.what;
    }
  }
}

TEST(SerialFat, QueriesOnADamagedTableWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(TSerialFat&)> damage;
  };
  const Case cases[] = {
      {"header with a bad state",
       [](TSerialFat& fat) {
         TTableHeader header = TTableHeader::Fresh();
         header.State = 7;
         header.FirstOffset = 9;
         ASSERT_TRUE(fat.Mem().WriteData(header.Encode(), 0, 0));
       }},
      {"foreign header", [](TSerialFat& fat) { ASSERT_TRUE(fat.Mem().WriteData(Pattern(9, 77), 0, 0)); }},
      {"garbage first entry", [](TSerialFat& fat) { PutEntry(fat, 9, EntryAt(300000, 43, 9 + 44, 1.0)); }},
      {"loop", [](TSerialFat& fat) { PutEntry(fat, 9 + 44, EntryAt(10, 9 + 44 + 34, 9, 2.0)); }},
  };
  for (const Case& c : cases) {
    auto module = MakeModule();
    {
      auto fat = MakeFat(*module);
      ASSERT_EQ(fat->StoreNamed(Pattern(10, 1), "A", 1.0), kFatDone);
      ASSERT_EQ(fat->StoreNamed(Pattern(10, 2), "B", 2.0), kFatDone);
      c.damage(*fat);
    }
    const std::vector<std::uint8_t> before = module->Memory();
    TSerialFat fat(MakeMem(*module), TFatOpening::ReadOnly);
    ASSERT_TRUE(fat.HasModule()) << c.what;
    std::vector<TListedFile> files;
    fat.ListFiles(files);
    std::int64_t free = 0;
    fat.FreeSpace(free);
    fat.FreeSize();
    std::vector<TVerifiedFile> verified;
    fat.VerifyFiles(verified);
    for (const TListedFile& file : files) {
      std::vector<std::uint8_t> data;
      bool crcOk = false;
      fat.ReadFileAt(file.Address, data, crcOk);
    }
    EXPECT_EQ(module->Memory(), before) << c.what;
  }
}

TEST(SerialFat, PrepareForWritingFormatsOnlyAnErasedHeader) {
  auto module = MakeModule();
  {
    TSerialFat fat(MakeMem(*module), TFatOpening::ReadOnly);
    EXPECT_EQ(fat.HeaderState(), THeaderState::Erased);
    EXPECT_EQ(fat.PrepareForWriting(), kFatDone);
    EXPECT_EQ(fat.HeaderState(), THeaderState::Formatted);
    ASSERT_EQ(fat.StoreNamed(Pattern(10, 1), "A", 1.0), kFatDone);
    TTableHeader header = TTableHeader::Fresh();
    header.State = 3;
    header.FirstOffset = 9;
    ASSERT_TRUE(fat.Mem().WriteData(header.Encode(), 0, 0));
  }
  const std::vector<std::uint8_t> before = module->Memory();
  TSerialFat fat(MakeMem(*module), TFatOpening::ReadOnly);
  EXPECT_EQ(fat.HeaderState(), THeaderState::BadState);
  EXPECT_EQ(fat.PrepareForWriting(), kFatDamaged);
  EXPECT_EQ(module->Memory(), before);
  std::vector<TListedFile> files;
  ASSERT_EQ(fat.ListFiles(files), kFatDone);  // still listed, so it can be restored
  ASSERT_EQ(files.size(), 1u);
  // The header's link still leads to a readable entry: the repair keeps it.
  TRepairReport report;
  ASSERT_EQ(fat.Repair(report, true), kFatDone);
  EXPECT_TRUE(report.HeaderFormatted);
  EXPECT_TRUE(report.HeaderKeptFiles);
  EXPECT_TRUE(report.Dropped.empty());
  EXPECT_EQ(fat.HeaderState(), THeaderState::Formatted);
  ASSERT_EQ(fat.ListFiles(files), kFatDone);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Entry.NameBytes(), "A");
}

// A header whose link leads nowhere readable is formatted, and says what it drops.
TEST(SerialFat, RepairFormatsAHeaderWhoseLinkIsUnreadable) {
  auto module = MakeModule();
  {
    auto fat = MakeFat(*module);
    ASSERT_EQ(fat->StoreNamed(Pattern(10, 1), "A", 1.0), kFatDone);
    TTableHeader header = TTableHeader::Fresh();
    header.State = 3;
    header.FirstPage = 5000;  // beyond the chip
    ASSERT_TRUE(fat->Mem().WriteData(header.Encode(), 0, 0));
  }
  TSerialFat fat(MakeMem(*module), TFatOpening::ReadOnly);
  TRepairReport report;
  ASSERT_EQ(fat.Repair(report, true), kFatDone);
  EXPECT_TRUE(report.HeaderFormatted);
  EXPECT_FALSE(report.HeaderKeptFiles);
  EXPECT_EQ(fat.HeaderState(), THeaderState::Formatted);
  std::vector<TListedFile> files;
  ASSERT_EQ(fat.ListFiles(files), kFatDone);
  EXPECT_TRUE(files.empty());
}

TEST(SerialFat, EqualStampsAreTellApartByTheirEntry) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed(Pattern(20, 1), "ONE.BIN", 7.5), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(30, 2), "TWO.BIN", 7.5), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(40, 3), "THREE.BIN", 7.5), kFatDone);
  std::vector<TListedFile> files;
  ASSERT_EQ(fat->ListFiles(files), kFatDone);
  ASSERT_EQ(files.size(), 3u);
  std::vector<std::uint8_t> data;
  bool crcOk = false;
  ASSERT_EQ(fat->ReadFileAt(files[1].Address, data, crcOk), kFatDone);
  EXPECT_EQ(data, Pattern(30, 2));
  EXPECT_EQ(fat->ReadFileAt(files[1].Address + 1, data, crcOk), kFatFailed);  // no entry there
  ASSERT_EQ(fat->DeleteAt(files[1].Address), kFatDone);
  ASSERT_EQ(fat->Pack(), kFatDone);
  ASSERT_EQ(fat->ListFiles(files), kFatDone);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Entry.NameBytes(), "ONE.BIN");
  EXPECT_EQ(files[1].Entry.NameBytes(), "THREE.BIN");
  ASSERT_EQ(fat->ReadFileAt(files[1].Address, data, crcOk), kFatDone);
  EXPECT_EQ(data, Pattern(40, 3));
}

TEST(SerialFat, VerifyTellsWhichFilesNoLongerMatchTheirCrc) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed(Pattern(20, 1), "A", 1.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(300, 2), "B", 2.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed({}, "EMPTY", 3.0), kFatDone);
  ASSERT_TRUE(fat->Mem().WriteData(std::vector<std::uint8_t>{0x5A}, 1, 10));  // inside B's data
  std::vector<TVerifiedFile> files;
  ASSERT_EQ(fat->VerifyFiles(files), kFatDone);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_TRUE(files[0].CrcMatches);
  EXPECT_FALSE(files[1].CrcMatches);
  EXPECT_TRUE(files[2].CrcMatches);
}

TEST(SerialFat, ChainThatLoopsIsReportedAndNotFollowedForever) {
  struct Case {
    const char* what;
    std::int64_t loopTarget;  // where the last of three entries points back to
  };
  for (const Case& c : {Case{"to itself", 9 + 2 * 44}, Case{"to the first", 9}, Case{"to the second", 9 + 44}}) {
    auto module = MakeModule();
    auto fat = MakeFat(*module);
    ASSERT_EQ(fat->StoreNamed(Pattern(10, 1), "A", 1.0), kFatDone);
    ASSERT_EQ(fat->StoreNamed(Pattern(10, 2), "B", 2.0), kFatDone);
    ASSERT_EQ(fat->StoreNamed(Pattern(10, 3), "C", 3.0), kFatDone);
    PutEntry(*fat, 9 + 2 * 44, EntryAt(10, 9 + 2 * 44 + 34, c.loopTarget, 3.0));
    const std::vector<std::uint8_t> before = module->Memory();

    std::vector<TListedFile> files;
    EXPECT_EQ(fat->ListFiles(files), kFatDamaged) << c.what;
    EXPECT_EQ(files.size(), 3u) << c.what;
    EXPECT_EQ(fat->FreeSize(), 0) << c.what;
    EXPECT_EQ(fat->StoreNamed(Pattern(10, 4), "D", 4.0), kFatDamaged) << c.what;
    EXPECT_EQ(fat->Pack(), kFatDamaged) << c.what;
    TFileEntry entry;
    std::int64_t previous = 0;
    EXPECT_EQ(fat->FindFile(42.0, entry, previous), kFatDamaged) << c.what;
    EXPECT_EQ(fat->FindFile(2.0, entry, previous), kFatDone) << c.what;  // found before the loop
    EXPECT_EQ(module->Memory(), before) << c.what;
  }
}

TEST(SerialFat, ChainLeavingTheChipIsNotExtended) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed(Pattern(10, 1), "A", 1.0), kFatDone);
  PutEntry(*fat, 9, EntryAt(264 * 1024, 43, 0, 1.0));  // data would run past the end
  const std::vector<std::uint8_t> before = module->Memory();
  EXPECT_EQ(fat->StoreNamed(Pattern(10, 2), "B", 2.0), kFatDamaged);
  EXPECT_EQ(fat->Pack(), kFatDamaged);
  EXPECT_EQ(module->Memory(), before);
}

TEST(SerialFat, PortAndImageStorageGiveTheSameChip) {
  // The fuzz target drives the table over a plain image: it must behave as the chip does.
  auto module = MakeModule(0x88);
  auto fat = MakeFat(*module);
  const TChipKind* chip = ChipForStatus(0x88);
  TSerialFat imageFat(std::make_unique<TImageFlash>(*chip, std::vector<std::uint8_t>()));
  int portPages = 0, imagePages = 0;
  fat->OnPageProgress = [&] { ++portPages; };
  imageFat.OnPageProgress = [&] { ++imagePages; };
  for (TSerialFat* table : {fat.get(), &imageFat}) {
    ASSERT_EQ(table->StoreNamed(Pattern(500, 1), "A", 1.0), kFatDone);
    ASSERT_EQ(table->StoreNamed(Pattern(30, 2), "B", 2.0), kFatDone);
    ASSERT_EQ(table->StoreNamed(Pattern(900, 3), "C", 3.0), kFatDone);
    ASSERT_EQ(table->DeleteFile(2.0), kFatDone);
    ASSERT_EQ(table->DeleteFile(1.0), kFatDone);
    ASSERT_EQ(table->Pack(), kFatDone);
  }
  EXPECT_EQ(module->Memory(), static_cast<TImageFlash&>(imageFat.Mem()).Image());
  EXPECT_EQ(portPages, imagePages);
}
