// The file table on the simulated module: the on-chip format byte for byte,
// every operation's result codes, packing, repair and damaged chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "FlashFixture.h"
#include "core/Checksum.h"
#include "flash/ChainCheck.h"
#include "flash/ImageFlash.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

namespace {

constexpr std::int64_t kSmallCapacity = 264 * 512;  // chip 0x88

// The header as it lies on the chip: four signature bytes, the state byte, then the link to the
// first entry as page and offset, two bytes each with the low byte first.
std::vector<std::uint8_t> Header(const TSimulatedModule& module) { return Slice(module.Memory(), 0, 9); }

// Works out the expected CRC from the plain data, so a test can compare it with the field the
// table stored 28 bytes into an entry.
std::uint16_t ModbusCrc(const std::vector<std::uint8_t>& data) {
  return static_cast<std::uint16_t>(Checksum(kChecksumModBus, ChecksumInitial(kChecksumModBus), data.data(), data.size()));
}

// Writes an entry straight into the chip through the table's own memory.
void PutEntry(TSerialFat& fat, std::int64_t address, const TFileEntry& entry) { ASSERT_TRUE(fat.WriteEntry(address, entry)); }

// Builds an entry from plain chip addresses, which are split into page and offset: with 264-byte
// pages, address 300 becomes page 1, offset 36. A next address of 0 ends the chain. The CRC is not
// set here, so these entries suit tests of links and sizes, not tests that need the data to match.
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

// Creating the table on an erased chip is enough to format it. A first entry address of 0 means a
// formatted table without files, while -1 stands for no usable table. Only the 9 header bytes
// count as used, which leaves 270336 - 9 = 270327.
TEST(SerialFat, BlankChipIsFormattedAtCreation) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  EXPECT_TRUE(fat->HasModule());
  EXPECT_EQ(Header(*module), (std::vector<std::uint8_t>{'S', 'H', 'C', 'M', 0, 0, 0, 0, 0}));
  EXPECT_EQ(module->Memory()[9], 0xFF);  // the rest of page 0 stays as it was
  EXPECT_EQ(fat->FirstEntryAddress(), 0);
  EXPECT_EQ(fat->FreeSize(), 264 * 1024 - 9);
}

// Pins the stored layout by absolute address. The entry takes 34 bytes behind the 9-byte header:
// name at 9, size at 21, stamp at 25, data position at 33, CRC at 37 and next link at 39. The data
// therefore begins at 43. A change in any field's width or order shows up here, and it would make
// modules already written unreadable.
TEST(SerialFat, FirstFileGoesRightBehindTheHeader) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  const std::vector<std::uint8_t> data = Pattern(100, 1);
  const double stamp = 45000.75;
  ASSERT_EQ(fat->StoreNamed(data, "HELLO.$$$", stamp), kFatDone);

  const std::vector<std::uint8_t>& m = module->Memory();
  EXPECT_EQ(Header(*module), (std::vector<std::uint8_t>{'S', 'H', 'C', 'M', 0, 0, 0, 9, 0}));
  // The name field is 12 bytes wide and filled up with zeros behind the name.
  std::vector<std::uint8_t> name(12, 0);
  std::memcpy(name.data(), "HELLO.$$$", 9);
  EXPECT_EQ(Slice(m, 9, 12), name);
  EXPECT_EQ(Slice(m, 21, 4), (std::vector<std::uint8_t>{100, 0, 0, 0}));
  std::uint8_t stampBytes[8];
  const auto bits = std::bit_cast<std::uint64_t>(stamp);
  // The stamp is stored as the raw bits of the double, low byte first. Shifting the bits out keeps
  // the expected bytes the same on a host with another byte order.
  for (int i = 0; i < 8; ++i) stampBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  EXPECT_EQ(Slice(m, 25, 8), std::vector<std::uint8_t>(stampBytes, stampBytes + 8));
  EXPECT_EQ(Le16(m, 33), 0);   // data page
  EXPECT_EQ(Le16(m, 35), 43);  // data offset
  EXPECT_EQ(Le16(m, 37), ModbusCrc(data));
  EXPECT_EQ(Le16(m, 39), 0);  // next page
  EXPECT_EQ(Le16(m, 41), 0);  // next offset
  EXPECT_EQ(Slice(m, 43, 100), data);
}

// The first file ends at 43 + 100 = 143, and the second entry starts right there with no rounding
// up to a page. Its data follows at 143 + 34 = 177 and ends at 277.
TEST(SerialFat, SecondFileFollowsTheFirstAndIsLinked) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed(Pattern(100, 1), "A.BIN", 1.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(100, 2), "B.BIN", 2.0), kFatDone);
  const std::vector<std::uint8_t>& m = module->Memory();
  // An entry's next link is at its bytes 30 to 33, and its data position at bytes 24 to 27.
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
  // Free space is counted from the end of the last file's data. The 34 bytes the next entry will
  // need are not taken off, so a file of exactly this size would not fit.
  EXPECT_EQ(fat->FreeSize(), 264 * 1024 - 277);
}

// The space check has to include the file's own entry. On this chip 135168 - 9 - 34 = 135125 bytes
// just fit, and 135126 must be refused before the first byte is written.
TEST(SerialFat, CapacityExactlyReachedAndOneByteOver) {
  struct Case {
    std::int64_t size;
    int result;
  };
  for (const Case& c : {Case{kSmallCapacity - 9 - 34, kFatDone}, Case{kSmallCapacity - 9 - 34 + 1, kFatNoSpace}}) {
    // Each case needs its own chip, because the first one fills it to the last byte.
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

// Before the delete the entries are at 9, 343 and 577. Packing closes the gap, so TWO comes to 9
// with its data at 43, and THREE to 243 with its data at 277. Both the links and the data
// positions inside the entries have to follow the move.
TEST(SerialFat, DeleteFirstOfThreeThenPackMovesEverythingForward) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed(Pattern(300, 1), "ONE", 1.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(200, 2), "TWO", 2.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(50, 3), "THREE", 3.0), kFatDone);
  int changes = 0;
  // Hooked up after the three stores, so the two changes expected below come from the delete and
  // the pack alone.
  fat->OnListChange = [&] { ++changes; };

  ASSERT_EQ(fat->DeleteFile(1.0), kFatDone);
  // The delete by itself moves nothing: the header's link now skips ONE and leads to TWO, which is
  // still at its old address 343.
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
  // Reading by stamp goes through the rewritten chain, and the CRC shows that the bytes survived
  // the move.
  ASSERT_EQ(fat->ReadFile(3.0, data, crcOk), kFatDone);
  EXPECT_TRUE(crcOk);
  EXPECT_EQ(data, Pattern(50, 3));
}

// Packing an empty table succeeds without raising the list event. Packing a single file that
// already sits right behind the header must leave every byte of the chip as it was.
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

// A header with a good signature but the blank state counts as no module, even for a table that is
// already open and held a file a moment ago. The link to that file is gone from the header, so
// opening the table again yields an empty list.
TEST(SerialFat, BlankStateReportsNoModule) {
  auto module = MakeModule();
  {
    auto fat = MakeFat(*module);
    ASSERT_EQ(fat->StoreNamed(Pattern(10, 1), "A", 1.0), kFatDone);
    TTableHeader header = TTableHeader::Fresh();
    header.State = kTableBlank;
    // Goes past the table straight to the memory, so the table has to notice the new header by
    // itself.
    ASSERT_TRUE(fat->Mem().WriteData(header.Encode(), 0, 0));
    EXPECT_EQ(fat->FirstEntryAddress(), -1);
    EXPECT_EQ(fat->StoreNamed(Pattern(10, 1), "B", 2.0), kFatNoModule);
    EXPECT_EQ(fat->FreeSize(), 0);
    TFileEntry entry;
    std::int64_t previous = 0;
    EXPECT_EQ(fat->FindFile(1.0, entry, previous), kFatNoModule);
  }
  // The inner scope has ended, so the first table is gone before a second one drives the same
  // module.
  auto reopened = MakeFat(*module);  // formatted again at creation
  EXPECT_EQ(Header(*module), (std::vector<std::uint8_t>{'S', 'H', 'C', 'M', 0, 0, 0, 0, 0}));
  EXPECT_EQ(reopened->FirstEntryAddress(), 0);
}

// Creation in the ordinary way takes over a module with unknown contents and replaces the 9 header
// bytes. The other 255 bytes of page 0 must be kept, although the chip is programmed a page at a
// time.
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

// A port without a backend cannot be opened, so no chip is found. Every call made here has to
// answer with its own value for that: -1 for an address, 0 for a size and kFatNoModule for a
// result code.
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

// A stamp need not be unique. Reading and deleting by stamp both follow the chain from the header
// and stop at the first match, so they act on the same file. DeleteAt and ReadFileAt are the way
// to reach the others.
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

// An empty file still takes an entry of 34 bytes. Its data position is 43, which is also where the
// next entry begins, so two entries may name the same address without any damage.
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

// A CRC that does not match is not an error of the restore. The bytes are written as they are, the
// result is still kFatDone, and only crcOk tells the caller. A target that cannot be created gives
// kFatFileError, and an unknown stamp gives kFatFailed.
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
  // Byte 500 of the file is at address 43 + 500 = 543, which is page 2, offset 15. Writing it
  // through the memory leaves the entry and its CRC alone, and a CRC notices any single flipped
  // bit.
  ASSERT_TRUE(fat->Mem().WriteData(std::vector<std::uint8_t>{damaged[500]}, (43 + 500) / 264, (43 + 500) % 264));
  ASSERT_EQ(fat->RestoreFile(dir.File("bad"), 4.0, crcOk), kFatDone);
  EXPECT_FALSE(crcOk);
  EXPECT_EQ(ReadBytes(dir.File("bad")), std::string(damaged.begin(), damaged.end()));

  EXPECT_EQ(fat->RestoreFile(dir.File("no-such-folder/x"), 4.0, crcOk), kFatFileError);
  EXPECT_EQ(fat->RestoreFile(dir.File("other"), 5.0, crcOk), kFatFailed);
}

namespace {

// What was stored, kept so that a file read back can be compared byte for byte. The stamps must
// differ from each other, since Restorable looks the files up by stamp.
struct SalvageFile {
  const char* name;
  double stamp;
  std::vector<std::uint8_t> data;
};

// Six files, some across page ends, on a table written by this class.
const std::vector<SalvageFile>& SalvageFiles() {
  // On the chip the entries come to lie at 9, 143, 477, 561, 1195 and 1239, and the last data byte
  // at 1542. B, C, D and F have data that runs over at least one page end; D's runs over two, at
  // 792 and 1056.
  static const std::vector<SalvageFile> files = {
      {"A.BIN", 1.0, Pattern(100, 1)}, {"B.BIN", 2.0, Pattern(300, 2)}, {"C.BIN", 3.0, Pattern(50, 3)},
      {"D.BIN", 4.0, Pattern(600, 4)}, {"E.BIN", 5.0, Pattern(10, 5)},  {"F.BIN", 6.0, Pattern(270, 6)}};
  return files;
}

std::vector<std::string> Names(const std::vector<TListedFile>& files) {
  std::vector<std::string> names;
  for (const TListedFile& file : files) names.push_back(file.Entry.NameBytes());
  return names;
}

// The files that restore whole, by stamp, as the window finds them.
std::vector<std::string> Restorable(TSerialFat& fat) {
  std::vector<std::string> names;
  for (const SalvageFile& file : SalvageFiles()) {
    std::vector<std::uint8_t> data;
    bool crcOk = false;
    // The comparison with the original is needed besides the CRC: an entry that leads to another
    // file's data could carry a matching CRC and still give the wrong contents.
    if (fat.ReadFile(file.stamp, data, crcOk) == kFatDone && crcOk && data == file.data) names.push_back(file.name);
  }
  return names;
}

}  // namespace

// The repair salvages every file that can still be read: a damaged header
// keeps its link, and where the list breaks off the module is searched for
// entries whose data matches their CRC. The list is rebuilt in address order.
TEST(SerialFat, RepairKeepsEveryFileThatCanStillBeRead) {
  using Damage = std::function<void(TSerialFat&, const std::vector<TListedFile>&)>;
  // Makes a damage that reads the header, changes the decoded fields and writes it back, so
  // whatever the case does not touch keeps its true value.
  auto header = [](std::function<void(TTableHeader&)> change) -> Damage {
    // The change is captured by value because the returned function runs long after this call has
    // ended; a reference to the parameter would dangle.
    return [change](TSerialFat& fat, const std::vector<TListedFile>&) {
      const std::vector<std::uint8_t> bytes = [&] {
        std::vector<std::uint8_t> out;
        fat.Mem().ReadData(out, 0, 0, 9);
        return out;
      }();
      TTableHeader h = TTableHeader::Decode(bytes.data(), bytes.size());
      change(h);
      ASSERT_TRUE(fat.Mem().WriteData(h.Encode(), 0, 0));
    };
  };
  // Makes a damage for one entry. It starts from the entry as it was listed while the chain was
  // whole, so the CRC and the links stay right unless the case changes them.
  auto entry = [](std::size_t index, std::function<void(TFileEntry&)> change) -> Damage {
    return [index, change](TSerialFat& fat, const std::vector<TListedFile>& files) {
      TFileEntry e = files[index].Entry;
      change(e);
      PutEntry(fat, files[index].Address, e);
    };
  };
  const std::vector<std::string> all = {"A.BIN", "B.BIN", "C.BIN", "D.BIN", "E.BIN", "F.BIN"};
  struct Case {
    const char* what;
    Damage damage;
    std::vector<std::string> dropped;
    bool searched;
  };
  // The chip has 512 pages of 264 bytes, so page 4000 or 5000, a size of 300000 and an offset of
  // 300 are all impossible. Offset 3 of page 0 points into the header, and 9 + 134 = 143 is the
  // second entry, which makes a loop. The search is expected only where a link or an entry gives
  // no way on; a bad state byte or signature leaves the header's link usable.
  const Case cases[] = {
      {"header state 0xFF", header([](TTableHeader& h) { h.State = 0xFF; }), {}, false},
      {"header state 0x01", header([](TTableHeader& h) { h.State = 0x01; }), {}, false},
      {"signature SHCX", header([](TTableHeader& h) { h.Signature[3] = 'X'; }), {}, false},
      {"erased header", [](TSerialFat& fat, const std::vector<TListedFile>&) {
         ASSERT_TRUE(fat.Mem().WriteData(std::vector<std::uint8_t>(9, 0xFF), 0, 0));
       }, {}, true},
      {"header link beyond the chip", header([](TTableHeader& h) { h.FirstPage = 5000; }), {}, true},
      {"first entry's size beyond the chip", entry(0, [](TFileEntry& e) { e.Size = 300000; }), {"A.BIN"}, true},
      // The data right behind the entry matches its CRC: the position is set right.
      {"third entry's data page beyond the chip", entry(2, [](TFileEntry& e) { e.DataPage = 4000; }), {}, false},
      {"third entry's data page and CRC damaged", entry(2, [](TFileEntry& e) {
         e.DataPage = 4000;
         // With the CRC changed as well, the data behind the entry can no longer be recognised, so
         // this file is lost while the one above is kept.
         e.Crc ^= 1;
       }), {"C.BIN"}, true},
      {"third entry links into the header", entry(2, [](TFileEntry& e) { e.NextPage = 0; e.NextOffset = 3; }), {}, true},
      {"fourth entry's link offset past the page", entry(3, [](TFileEntry& e) { e.NextOffset = 300; }), {}, true},
      {"fifth entry links back to the second", entry(4, [](TFileEntry& e) { e.NextPage = 0; e.NextOffset = 9 + 134; }), {}, true},
  };
  for (const Case& c : cases) {
    auto module = MakeModule(0x88);
    std::vector<TListedFile> stored;
    {
      auto fat = MakeFat(*module);
      for (const SalvageFile& file : SalvageFiles()) ASSERT_EQ(fat->StoreNamed(file.data, file.name, file.stamp), kFatDone);
      ASSERT_EQ(fat->ListFiles(stored), kFatDone);
      ASSERT_EQ(stored.size(), 6u);
      // The list is taken first, because the damage needs the addresses and a broken chain may no
      // longer give them.
      c.damage(*fat, stored);
    }
    // Opened read-only so that creation leaves the header alone. The ordinary way would format an
    // erased or foreign header and set its link to 0 before the repair could use it. The mode does
    // not forbid later writes: Repair and StoreNamed below both work on this table.
    TSerialFat fat(MakeMem(*module), TFatOpening::ReadOnly);
    ASSERT_TRUE(fat.HasModule()) << c.what;
    // Noted before the repair, because a file that could be read then must still be readable
    // afterwards, whatever the case expects to be dropped.
    const std::vector<std::string> before = Restorable(fat);
    TRepairReport report;
    ASSERT_EQ(fat.Repair(report), kFatDone) << c.what;
    EXPECT_TRUE(report.Changed()) << c.what;
    EXPECT_EQ(report.Searched, c.searched) << c.what;
    std::vector<std::string> dropped;
    for (const TDroppedFile& file : report.Dropped) {
      dropped.push_back(file.File.Entry.NameBytes());
      EXPECT_FALSE(file.Reason.empty()) << c.what;
    }
    EXPECT_EQ(dropped, c.dropped) << c.what;

    std::vector<std::string> kept;
    for (const std::string& name : all) {
      if (std::find(c.dropped.begin(), c.dropped.end(), name) == c.dropped.end()) kept.push_back(name);
    }
    EXPECT_EQ(fat.HeaderState(), THeaderState::Formatted) << c.what;
    TChainDamage damage;
    EXPECT_TRUE(CheckChain(fat, damage)) << c.what << ": " << damage.Problem;
    std::vector<TListedFile> listed;
    ASSERT_EQ(fat.ListFiles(listed), kFatDone) << c.what;
    EXPECT_EQ(Names(listed), kept) << c.what;  // in address order, which is the order stored
    // Strictly rising addresses also rule out that one entry is listed twice.
    for (std::size_t i = 1; i < listed.size(); ++i) EXPECT_LT(listed[i - 1].Address, listed[i].Address) << c.what;
    const std::vector<std::string> after = Restorable(fat);
    EXPECT_EQ(after, kept) << c.what;
    for (const std::string& name : before) {
      EXPECT_NE(std::find(after.begin(), after.end(), name), after.end()) << c.what << ": " << name;
    }
    // Has to be checked before the second repair, which fills the same report anew.
    ASSERT_EQ(report.Kept.size(), kept.size()) << c.what;
    // A second repair finds nothing to do, and the table takes a new file.
    ASSERT_EQ(fat.Repair(report), kFatDone) << c.what;
    // The used report is passed in again, so Repair must also clear what the first run left in it.
    EXPECT_FALSE(report.Changed()) << c.what;
    EXPECT_EQ(fat.StoreNamed(Pattern(20, 9), "G.BIN", 9.0), kFatDone) << c.what;
  }
}

// A whole list needs no repair, and a deleted file whose entry still lies
// in a gap is not brought back.
TEST(SerialFat, RepairLeavesAWholeListAndItsDeletedFilesAlone) {
  auto module = MakeModule(0x88);
  auto fat = MakeFat(*module);
  for (const SalvageFile& file : SalvageFiles()) ASSERT_EQ(fat->StoreNamed(file.data, file.name, file.stamp), kFatDone);
  ASSERT_EQ(fat->DeleteFile(2.0), kFatDone);
  // Taken after the delete, so the comparison at the end covers the repair alone. B's entry was at
  // 143, in the gap the delete left between A and C.
  const std::vector<std::uint8_t> before = module->Memory();
  TRepairReport report;
  ASSERT_EQ(fat->Repair(report), kFatDone);
  EXPECT_FALSE(report.Changed());
  // The search must not run on a whole chain, since it goes by matching CRCs and could take a
  // deleted file for a lost one.
  EXPECT_FALSE(report.Searched);
  EXPECT_EQ(report.Kept.size(), 5u);
  EXPECT_EQ(module->Memory(), before);
}

// A break in the list with a deleted file's entry and a stale copy of a
// moved file on the chip: the stale copy is not listed twice.
TEST(SerialFat, RepairListsAFileOnceWhenItsStaleCopyIsFound) {
  auto module = MakeModule(0x88);
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed(Pattern(40, 1), "A.BIN", 1.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(400, 2), "B.BIN", 2.0), kFatDone);
  ASSERT_EQ(fat->StoreNamed(Pattern(60, 3), "C.BIN", 3.0), kFatDone);
  ASSERT_EQ(fat->DeleteFile(1.0), kFatDone);
  ASSERT_EQ(fat->Pack(), kFatDone);  // B and C moved; their old entries stay on the chip
  std::vector<TListedFile> listed;
  ASSERT_EQ(fat->ListFiles(listed), kFatDone);
  ASSERT_EQ(listed.size(), 2u);
  TFileEntry c = listed[1].Entry;
  // A size below zero can never be valid. C's entry is now at 9 + 34 + 400 = 443, and its name,
  // stamp and CRC stay right, so only the size stops the list.
  c.Size = -3;  // the list now breaks at C
  PutEntry(*fat, listed[1].Address, c);
  TRepairReport report;
  ASSERT_EQ(fat->Repair(report), kFatDone);
  EXPECT_TRUE(report.Searched);
  std::vector<std::string> kept;
  for (const TKeptFile& file : report.Kept) kept.push_back(file.File.Entry.NameBytes());
  // The spare copy the pack made of C is whole and takes its place; B's
  // spare copy is not listed twice.
  EXPECT_EQ(kept, (std::vector<std::string>{"B.BIN", "C.BIN"}));
  // C does not count as dropped although its listed entry was unusable, because another copy of it
  // was found.
  EXPECT_TRUE(report.Dropped.empty());
  std::vector<std::uint8_t> data;
  bool crcOk = false;
  ASSERT_EQ(fat->ReadFile(3.0, data, crcOk), kFatDone);
  EXPECT_TRUE(crcOk);
  EXPECT_EQ(data, Pattern(60, 3));
}

// Listing, free space, verifying and reading must work on a damaged table without changing a byte,
// so that a module can be looked at before anyone decides on a repair. The results of the calls
// are ignored on purpose; only the chip's contents matter here.
TEST(SerialFat, QueriesOnADamagedTableWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(TSerialFat&)> damage;
  };
  // Both files hold 10 bytes, so each takes 44: A's entry is at 9 and B's at 53. The garbage entry
  // claims 300000 bytes on a chip of 270336, and the loop makes B link back to A.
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
    // Taken before the table is opened, so creation in read-only mode is held to the same rule as
    // the queries.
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
    // Reads only what the list returned, which for a broken chain may be a part of the files or
    // none.
    for (const TListedFile& file : files) {
      std::vector<std::uint8_t> data;
      bool crcOk = false;
      fat.ReadFileAt(file.Address, data, crcOk);
    }
    EXPECT_EQ(module->Memory(), before) << c.what;
  }
}

// The step before a first write formats a chip only if its header is erased. Any other damage
// gives kFatDamaged and leaves the chip alone, because a header with a wrong state byte can still
// hold the link to real files, as the second half shows.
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
    // Keeps the link to the entry at 9, so the state byte is the only thing wrong with this
    // header.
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
  ASSERT_EQ(fat.Repair(report), kFatDone);
  // The report names the fault with the value found, the state byte 3 in hexadecimal.
  EXPECT_EQ(report.HeaderProblem, "its state byte was 0x03");
  EXPECT_TRUE(report.Dropped.empty());
  EXPECT_EQ(fat.HeaderState(), THeaderState::Formatted);
  ASSERT_EQ(fat.ListFiles(files), kFatDone);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Entry.NameBytes(), "A");
}

// With three files of one stamp, only the entry's address tells them apart. The entries are at 9,
// 63 and 127. An address that is not the start of a listed entry is refused with kFatFailed,
// instead of decoding whatever bytes lie there.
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
  // Uses the address from the new list: the pack moved THREE.BIN from 127 to 63, so an address
  // noted before a pack must not be used after it.
  ASSERT_EQ(fat->ReadFileAt(files[1].Address, data, crcOk), kFatDone);
  EXPECT_EQ(data, Pattern(40, 3));
}

// A mismatch is reported for each file and does not make the call fail. An empty file passes too.
// Page 1, offset 10 is address 274, which is byte 177 of B, whose data starts at 97.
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

// The entries are at 9, 53 and 97, and the last one's link is turned back to each of them in turn.
// The walk has to end, keep the three files it met and report kFatDamaged. Storing and packing
// must refuse without writing, since the end of the chain is unknown.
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
    // A stamp that is not found before the loop gives kFatDamaged, not kFatFailed: with a broken
    // chain nobody can say that the file does not exist.
    EXPECT_EQ(fat->FindFile(42.0, entry, previous), kFatDamaged) << c.what;
    EXPECT_EQ(fat->FindFile(2.0, entry, previous), kFatDone) << c.what;  // found before the loop
    EXPECT_EQ(module->Memory(), before) << c.what;
  }
}

TEST(SerialFat, ChainLeavingTheChipIsNotExtended) {
  auto module = MakeModule();
  auto fat = MakeFat(*module);
  ASSERT_EQ(fat->StoreNamed(Pattern(10, 1), "A", 1.0), kFatDone);
  // The size equals the whole chip, but the data starts at 43, so it would end 43 bytes past the
  // last address. The link of 0 is a proper end, which means the size alone has to give the damage
  // away.
  PutEntry(*fat, 9, EntryAt(264 * 1024, 43, 0, 1.0));  // data would run past the end
  const std::vector<std::uint8_t> before = module->Memory();
  EXPECT_EQ(fat->StoreNamed(Pattern(10, 2), "B", 2.0), kFatDamaged);
  EXPECT_EQ(fat->Pack(), kFatDamaged);
  EXPECT_EQ(module->Memory(), before);
}

// Runs the same steps on both storages, then compares the whole contents and the number of page
// events. The pack moves C's data from 641 to 43; its 900 bytes overlap their old place, so the
// order of copying matters too.
TEST(SerialFat, PortAndImageStorageGiveTheSameChip) {
  // The fuzz target drives the table over a plain image: it must behave as the chip does.
  auto module = MakeModule(0x88);
  auto fat = MakeFat(*module);
  const TChipKind* chip = ChipForStatus(0x88);
  // Starts from an empty image. The comparison at the end includes the length, so TImageFlash has
  // to fill the image up to the chip's full size with the same bytes an erased chip holds.
  TSerialFat imageFat(std::make_unique<TImageFlash>(*chip, std::vector<std::uint8_t>()));
  int portPages = 0, imagePages = 0;
  fat->OnPageProgress = [&] { ++portPages; };
  imageFat.OnPageProgress = [&] { ++imagePages; };
  for (TSerialFat* table : {fat.get(), &imageFat}) {
    ASSERT_EQ(table->StoreNamed(Pattern(500, 1), "A", 1.0), kFatDone);
    ASSERT_EQ(table->StoreNamed(Pattern(30, 2), "B", 2.0), kFatDone);
    ASSERT_EQ(table->StoreNamed(Pattern(900, 3), "C", 3.0), kFatDone);
    // Deleting B first changes A's link, and deleting A afterwards changes the header's, so both
    // kinds of relinking are run.
    ASSERT_EQ(table->DeleteFile(2.0), kFatDone);
    ASSERT_EQ(table->DeleteFile(1.0), kFatDone);
    ASSERT_EQ(table->Pack(), kFatDone);
  }
  EXPECT_EQ(module->Memory(), static_cast<TImageFlash&>(imageFat.Mem()).Image());
  EXPECT_EQ(portPages, imagePages);
}
