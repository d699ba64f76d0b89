// The simulated module's power cut after N page programs (cut-after=N):
// its grammar, what the chip keeps, and banvero-cli's delete-and-pack cut
// at every page program.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "FlashFixture.h"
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

// A module too full for a spare copy moves the files in place. What holds
// today: the file in front of the deleted one never moves and stays, the
// table lists or names its damaged entry, an uncut delete loses nothing,
// and a cut loses at most the file being moved and the files behind it in
// the list (their entries are reached only through its damaged one).
TEST(FlashCut, ANearlyFullModuleLosesAtMostTheMovingFileAndThoseBehindIt) {
  CutModule m;
  m.chip = "0x88";
  std::vector<StoredFile> files = SmallFiles();
  // Leaves less free space than B or C needs for a spare copy.
  const std::vector<std::uint8_t> filler = Pattern(264 * 512 - 9 - 5 * 34 - 1368 - 400, 5);
  files.insert(files.begin(), {"FILLER.BIN", std::string(filler.begin(), filler.end())});
  m.Store(files);
  if (HasFatalFailure()) return;
  const std::vector<CutOutcome> outcomes = CutEveryProgram(m, files, "A.BIN");
  ASSERT_GT(outcomes.size(), 4u) << "the pack moves three files";
  const std::vector<std::string> moved = {"B.BIN", "C.BIN", "D.BIN"};  // in list order
  std::map<std::string, std::vector<std::size_t>> losses;
  for (std::size_t n = 0; n < outcomes.size(); ++n) {
    const std::vector<std::string>& lost = outcomes[n].lost;
    for (const std::string& name : lost) losses[name].push_back(n);
    ASSERT_LE(lost.size(), moved.size()) << "cut after " << n;
    const std::vector<std::string> tail(moved.end() - static_cast<std::ptrdiff_t>(lost.size()), moved.end());
    EXPECT_EQ(lost, tail) << "cut after " << n;
  }
  EXPECT_TRUE(outcomes.back().lost.empty());
  // The cuts that lose files, for whoever changes the pack order.
  for (const auto& [name, cuts] : losses) {
    std::cout << "[ cut ] " << name << " lost at cut-after=";
    for (const std::size_t n : cuts) std::cout << n << ' ';
    std::cout << "of " << outcomes.size() - 1 << " page programs\n";
  }
  ExpectLargeCutIsNoCut(m, outcomes.size() - 1);
}
