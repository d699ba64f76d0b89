// A module that loses power or stops answering in the middle of a store must
// never cost the files stored before it, and must leave a usable table.
#include <gtest/gtest.h>

#include <filesystem>

#include "FlashFixture.h"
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
