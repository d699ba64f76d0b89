// The simulated module's power cut after N page programs (cut-after=N):
// its grammar, what the chip keeps, and banvero-cli's delete-and-pack cut
// at every page program.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "FlashFixture.h"
#include "flash/ChainCheck.h"
#include "flash/ImageFlash.h"
#include "flash/ModuleSpec.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

TEST(FlashCut, SpecGrammar) {
  struct Case {
    std::string text;
    bool ok;
    long cutAfter;
  };
  const Case cases[] = {
      {"sim:m.img", true, -1},
      {"sim:m.img,cut-after=0", true, 0},
      {"sim:m.img,busy=0,cut-after=17", true, 17},
      {"sim:m.img,cut-after=010", true, 10},  // decimal, not octal
      {"sim:m.img,cut-after=1000000000", true, 1000000000},
      {"sim:m.img,cut-after=1000000001", false, -1},
      {"sim:m.img,cut-after=99999999999999999999", false, -1},
      {"sim:m.img,cut-after=-1", false, -1},
      {"sim:m.img,cut-after=+3", false, -1},
      {"sim:m.img,cut-after=0x10", false, -1},
      {"sim:m.img,cut-after=", false, -1},
      {"sim:m.img,cut-after=3x", false, -1},
  };
  for (const Case& c : cases) {
    TModuleSpec spec;
    std::string error;
    ASSERT_EQ(ParseModuleSpec(c.text, spec, error), c.ok) << c.text << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find("cut-after=N"), std::string::npos) << error;
      EXPECT_NE(error.find("busy=MICROSECONDS"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(spec.Path, "m.img") << c.text;
    EXPECT_EQ(spec.CutAfter, c.cutAfter) << c.text;
  }
}

TEST(FlashCut, CliRefusesABadCountWithUsage) {
  TempDir dir;
  const ProcessResult r =
      RunProgram(ProgramPath("banvero-cli"), {"flash", "--module", "sim:" + dir.File("m.img") + ",cut-after=-2", "list"});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("cut-after=N"), std::string::npos) << r.err;
}

// The chip keeps exactly the first N page programs; the (N+1)th and every
// later one is lost, the write is reported failed and the chip no longer
// answers.
TEST(FlashCut, TheChipKeepsExactlyTheFirstNPrograms) {
  for (const std::uint64_t cut : {0u, 1u, 3u}) {
    TempDir dir;
    const std::string image = dir.File("m.img");
    TSimOptions options;
    options.ImagePath = image;
    options.ChipStatus = 0x88;
    options.BusyTime = std::chrono::microseconds(0);
    options.CutAfterPrograms = static_cast<std::int64_t>(cut);
    std::string error;
    auto module = TSimulatedModule::Create(options, error);
    ASSERT_NE(module, nullptr) << error;
    std::vector<std::uint8_t> data = Pattern(264 * 5, 9);
    {
      auto mem = MakeMem(*module);
      mem->DetectChip();
      ASSERT_EQ(mem->PageSize(), 264);
      EXPECT_FALSE(mem->WriteData(data, 300, 0)) << "cut after " << cut;
      mem->DetectChip();
      EXPECT_EQ(mem->PageCount(), 0) << "a chip without power is not recognised";
    }
    EXPECT_EQ(module->ProgramAccesses().size(), cut);
    const std::string bytes = ReadBytes(image);
    ASSERT_EQ(bytes.size(), 264u * 512);
    for (std::size_t page = 0; page < 5; ++page) {
      const std::string stored = bytes.substr((300 + page) * 264, 264);
      const std::string written(data.begin() + static_cast<std::ptrdiff_t>(page * 264),
                                data.begin() + static_cast<std::ptrdiff_t>((page + 1) * 264));
      EXPECT_EQ(stored, page < cut ? written : std::string(264, '\xFF')) << "page " << page << ", cut after " << cut;
    }
  }
}

namespace {

struct StoredFile {
  std::string name;
  std::string bytes;
};

struct CutModule {
  TempDir dir;
  std::string image = dir.File("module.img");
  std::string pristine = dir.File("pristine.img");
  std::string chip;

  ProcessResult Flash(const std::string& extra, const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"flash", "--module", "sim:" + image + ",chip=" + chip + ",busy=0" + extra};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(ProgramPath("banvero-cli"), all);
  }
  void Store(const std::vector<StoredFile>& files) const {
    for (const StoredFile& file : files) {
      const ProcessResult r = Flash("", {"store", dir.Write(file.name, file.bytes)});
      ASSERT_EQ(r.status, 0) << file.name << ": " << r.err;
    }
    std::filesystem::copy_file(image, pristine);
  }
  void Reset() const {
    std::filesystem::copy_file(pristine, image, std::filesystem::copy_options::overwrite_existing);
  }
  // Restored byte for byte by name, or by any row `list` gives that name.
  bool Restorable(const StoredFile& file) const {
    const std::string out = dir.File("restored");
    std::filesystem::remove(out);
    const ProcessResult r = Flash("", {"restore", file.name, out});
    if (r.status == 0) return ReadBytes(out) == file.bytes;
    if (r.status != 64) return false;
    const ProcessResult listed = Flash("", {"list", "--json"});
    for (const auto& row : nlohmann::json::parse(listed.out)) {
      if (row["name"] != file.name) continue;
      if (Flash("", {"restore", file.name, out, "--entry", std::to_string(row["row"].get<int>())}).status == 0 &&
          ReadBytes(out) == file.bytes)
        return true;
    }
    return false;
  }
};

struct CutOutcome {
  int deleteStatus;
  std::vector<std::string> lost;  // files other than the deleted one that no longer restore
};

// Deletes `deleted` (which packs) with the power cut after N page programs,
// for every N up to the programs of the whole delete, and looks at the
// module with banvero-cli after each cut. The last outcome is the uncut run.
std::vector<CutOutcome> CutEveryProgram(const CutModule& m, const std::vector<StoredFile>& files,
                                        const std::string& deleted) {
  std::vector<CutOutcome> outcomes;
  // A bound far above what deleting a few small files programs.
  for (int n = 0; n < 2000; ++n) {
    m.Reset();
    const ProcessResult r = m.Flash(",cut-after=" + std::to_string(n), {"delete", deleted});
    CutOutcome outcome{r.status, {}};
    if (r.status != 0) {
      EXPECT_EQ(r.status, 1) << "cut after " << n << ": " << r.err;
      EXPECT_NE(r.err.find("check the cable"), std::string::npos) << "cut after " << n << ": " << r.err;
    }
    const ProcessResult listed = m.Flash("", {"list", "--json"});
    if (listed.status != 0) {
      EXPECT_EQ(listed.status, 1) << "cut after " << n << ": " << listed.err;
      EXPECT_NE(listed.err.find("is damaged"), std::string::npos) << "cut after " << n << ": " << listed.err;
    }
    for (const StoredFile& file : files) {
      if (file.name != deleted && !m.Restorable(file)) outcome.lost.push_back(file.name);
    }
    outcomes.push_back(outcome);
    if (r.status == 0) return outcomes;
    if (::testing::Test::HasFatalFailure()) return outcomes;
  }
  ADD_FAILURE() << "the delete never finished";
  return outcomes;
}

std::vector<StoredFile> SmallFiles() {
  auto text = [](std::size_t size, std::uint8_t seed) {
    const std::vector<std::uint8_t> bytes = Pattern(size, seed);
    return std::string(bytes.begin(), bytes.end());
  };
  return {{"A.BIN", text(300, 1)}, {"B.BIN", text(534, 2)}, {"C.BIN", text(434, 3)}, {"D.BIN", text(100, 4)}};
}

// An uncut run with a large N programs exactly what the sweep's last N did.
void ExpectLargeCutIsNoCut(const CutModule& m, std::size_t programs) {
  const std::string swept = ReadBytes(m.image);
  m.Reset();
  const ProcessResult r = m.Flash(",cut-after=1000000000", {"delete", "A.BIN"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(m.image), swept) << "the delete made " << programs << " page programs";
}

}  // namespace

// With room for a spare copy of every moved file, a delete cut at any page
// program loses no other file.
TEST(FlashCut, ARoomyModuleLosesNoFileWhereverADeleteIsCut) {
  CutModule m;
  m.chip = "0x90";
  const std::vector<StoredFile> files = SmallFiles();
  m.Store(files);
  if (HasFatalFailure()) return;
  const std::vector<CutOutcome> outcomes = CutEveryProgram(m, files, "A.BIN");
  ASSERT_GT(outcomes.size(), 4u) << "the pack moves three files";
  for (std::size_t n = 0; n < outcomes.size(); ++n) {
    EXPECT_TRUE(outcomes[n].lost.empty()) << "cut after " << n << " loses " << outcomes[n].lost.front();
  }
  ExpectLargeCutIsNoCut(m, outcomes.size() - 1);
}

// A module too full for a spare copy of the files the pack moves: a cut
// at any page program of the delete and its pack loses no file but the one
// in motion, the list stays whole, and `repair` keeps every file that
// restores. The warning before the pack names the files at risk.
TEST(FlashCut, ANearlyFullModuleLosesAtMostTheMovingFile) {
  CutModule m;
  m.chip = "0x88";
  std::vector<StoredFile> files = SmallFiles();
  // Leaves less free space than B or C needs for a spare copy.
  const std::vector<std::uint8_t> filler = Pattern(264 * 512 - 9 - 5 * 34 - 1368 - 400, 5);
  files.insert(files.begin(), {"FILLER.BIN", std::string(filler.begin(), filler.end())});
  m.Store(files);
  if (HasFatalFailure()) return;
  const ProcessResult uncut = m.Flash(",cut-after=1000000000", {"delete", "A.BIN"});
  ASSERT_EQ(uncut.status, 0) << uncut.err;
  EXPECT_NE(uncut.err.find("warning: the module has no room for a spare copy of B.BIN, C.BIN"), std::string::npos)
      << uncut.err;
  const std::vector<CutOutcome> outcomes = CutEveryProgram(m, files, "A.BIN");
  ASSERT_GT(outcomes.size(), 4u) << "the pack moves three files";
  const std::vector<std::string> moved = {"B.BIN", "C.BIN"};  // in place, without a spare copy
  for (std::size_t n = 0; n < outcomes.size(); ++n) {
    const std::vector<std::string>& lost = outcomes[n].lost;
    ASSERT_LE(lost.size(), 1u) << "cut after " << n << " loses " << lost.front() << " and " << lost.back();
    if (!lost.empty()) EXPECT_NE(std::find(moved.begin(), moved.end(), lost[0]), moved.end()) << lost[0];
    // After the repair every file that restored still restores.
    m.Reset();
    m.Flash(",cut-after=" + std::to_string(n), {"delete", "A.BIN"});
    const ProcessResult repaired = m.Flash("", {"repair"});
    ASSERT_EQ(repaired.status, 0) << "cut after " << n << ": " << repaired.err;
    for (const StoredFile& file : files) {
      const bool lostBefore = std::find(lost.begin(), lost.end(), file.name) != lost.end();
      if (file.name != "A.BIN" && !lostBefore) EXPECT_TRUE(m.Restorable(file)) << file.name << ", cut after " << n;
    }
  }
  EXPECT_TRUE(outcomes.back().lost.empty());
  ExpectLargeCutIsNoCut(m, outcomes.size() - 1);
}

namespace {

struct LaidFile {
  std::string name;
  double stamp;
  std::vector<std::uint8_t> data;
};

// A nearly full module: no file the pack moves finds room for a spare copy.
struct NearlyFull {
  const char* what;
  int chip;
  std::vector<LaidFile> files;
  double deleted;  // stamp
};

std::vector<LaidFile> Files(const std::vector<std::size_t>& sizes) {
  std::vector<LaidFile> files;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02zu.BIN", i);
    files.push_back({name, 1.0 + static_cast<double>(i), Pattern(sizes[i], static_cast<std::uint8_t>(i * 13 + 1))});
  }
  return files;
}

// Fills the chip with a first file so that `free` bytes stay free behind `sizes`.
std::vector<std::size_t> FilledUpTo(std::int64_t capacity, std::int64_t free, std::vector<std::size_t> sizes) {
  std::int64_t used = kTableHeaderSize + kFileEntrySize;
  for (const std::size_t size : sizes) used += kFileEntrySize + static_cast<std::int64_t>(size);
  sizes.insert(sizes.begin(), static_cast<std::size_t>(capacity - used - free));
  return sizes;
}

const std::vector<NearlyFull>& NearlyFullLayouts() {
  static const std::vector<NearlyFull> layouts = [] {
    std::vector<std::size_t> measured(19, 6800);
    measured.push_back(100);
    const std::int64_t large = 528LL * 4096;
    return std::vector<NearlyFull>{
        // 19 files of 6,800 bytes and one of 100: 5,179 bytes stay free.
        {"nineteen large files, the first deleted", 0x88, Files(measured), 1.0},
        // A small file in front of large ones: each large one moves by less
        // than its length, in place.
        {"large files behind a small one, 264-byte pages", 0x88,
         Files(FilledUpTo(264LL * 512, 3000, {100, 6800, 6800, 100})), 2.0},
        {"large files behind a small one, 528-byte pages", 0xA8,
         Files(FilledUpTo(large, 5000, {100, 6800, 6800, 6800, 100})), 2.0},
        {"small files on 528-byte pages, the second deleted", 0xA8,
         Files(FilledUpTo(large, 300, {300, 534, 434, 100, 1000})), 2.0},
    };
  }();
  return layouts;
}

std::vector<std::uint8_t> StoredImage(const NearlyFull& layout) {
  auto module = MakeModule(layout.chip);
  auto fat = MakeFat(*module);
  for (const LaidFile& file : layout.files) EXPECT_EQ(fat->StoreNamed(file.data, file.name, file.stamp), kFatDone);
  return module->Memory();
}

// Deletes and packs on the module from `base`, its power cut after `cut`
// page programs (never when negative); gives the chip and what was at risk.
std::vector<std::uint8_t> DeleteWithCut(const NearlyFull& layout, const std::vector<std::uint8_t>& base,
                                        std::int64_t cut, std::size_t* programs = nullptr,
                                        std::vector<std::string>* atRisk = nullptr) {
  TSimOptions options;
  options.Initial = base;
  options.ChipStatus = layout.chip;
  options.BusyTime = std::chrono::microseconds(0);
  options.CutAfterPrograms = cut;
  std::string error;
  auto module = TSimulatedModule::Create(options, error);
  EXPECT_NE(module, nullptr) << error;
  if (module == nullptr) return {};
  {
    auto fat = MakeFat(*module);
    TFileEntry entry;
    std::int64_t previous = 0;
    std::int64_t address = 0;
    if (fat->FindFile(layout.deleted, entry, previous, &address) == kFatDone) {
      if (atRisk != nullptr) {
        for (const TListedFile& file : fat->PackRiskFiles(address)) atRisk->push_back(file.Entry.NameBytes());
      }
      if (fat->DeleteAt(address) == kFatDone) fat->Pack();
    }
  }
  if (programs != nullptr) *programs = module->ProgramAccesses().size();
  return module->Memory();
}

// The files other than the deleted one that do not restore byte for byte.
std::vector<std::string> Lost(const NearlyFull& layout, TSerialFat& table) {
  std::vector<std::string> lost;
  for (const LaidFile& file : layout.files) {
    if (file.stamp == layout.deleted) continue;
    std::vector<std::uint8_t> data;
    bool crcOk = false;
    if (table.ReadFile(file.stamp, data, crcOk) != kFatDone || !crcOk || data != file.data) lost.push_back(file.name);
  }
  return lost;
}

}  // namespace

class NearlyFullCut : public ::testing::TestWithParam<int> {};

// Each cut replays the delete from the start, which the address sanitizer
// makes many times slower: there each shard takes every 32nd of its cuts;
// the optimised build takes them all.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kCutStride = 32;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kCutStride = 32;
#else
constexpr std::size_t kCutStride = 1;
#endif
#else
constexpr std::size_t kCutStride = 1;
#endif

// Every page program of the delete and its pack, in four shards: the list
// stays whole, at most the file in motion (one the warning named; none when
// it named none) is lost, and a repair afterwards keeps every file that
// restored.
TEST_P(NearlyFullCut, LosesAtMostTheFileInMotionAtEveryPageProgram) {
  constexpr int kShards = 4;
  for (const NearlyFull& layout : NearlyFullLayouts()) {
    const std::vector<std::uint8_t> base = StoredImage(layout);
    {
      TSerialFat table(std::make_unique<TImageFlash>(*ChipForStatus(static_cast<std::uint8_t>(layout.chip)), base));
      ASSERT_LT(table.FreeSize(), kFileEntrySize + 6800) << layout.what << ": not nearly full";
    }
    std::size_t programs = 0;
    std::vector<std::string> atRisk;
    const std::vector<std::uint8_t> done = DeleteWithCut(layout, base, -1, &programs, &atRisk);
    ASSERT_GT(programs, 4u) << layout.what;
    for (std::size_t n = static_cast<std::size_t>(GetParam()); n <= programs; n += kShards * kCutStride) {
      const std::string at = std::string(layout.what) + ", cut after " + std::to_string(n) + " of " +
                             std::to_string(programs) + " page programs";
      TSerialFat table(std::make_unique<TImageFlash>(*ChipForStatus(static_cast<std::uint8_t>(layout.chip)),
                                                     n == programs ? done : DeleteWithCut(layout, base, static_cast<std::int64_t>(n))),
                       TFatOpening::ReadOnly);
      TChainDamage damage;
      EXPECT_TRUE(CheckChain(table, damage)) << at << ": " << damage.Problem;
      EXPECT_EQ(table.HeaderState(), THeaderState::Formatted) << at;
      const std::vector<std::string> lost = Lost(layout, table);
      ASSERT_LE(lost.size(), n == programs || atRisk.empty() ? 0u : 1u) << at << ": " << lost.front() << " and " << lost.back();
      if (!lost.empty()) EXPECT_NE(std::find(atRisk.begin(), atRisk.end(), lost[0]), atRisk.end()) << at << ": " << lost[0];
      TRepairReport report;
      ASSERT_EQ(table.Repair(report), kFatDone) << at;
      EXPECT_EQ(Lost(layout, table), lost) << at;
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FlashCut, NearlyFullCut, ::testing::Range(0, 4));
