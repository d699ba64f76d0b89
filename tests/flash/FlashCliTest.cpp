// banvero-cli flash on simulated module images: the commands, their JSON and
// their exit codes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FlashFixture.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

namespace {

struct CliModule {
  TempDir dir;
  std::string image = dir.File("module.img");
  std::string spec = "sim:" + image + ",busy=0";

  ProcessResult Flash(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"flash", "--module", spec};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(ProgramPath("banvero-cli"), all);
  }
  nlohmann::json List() const {
    const ProcessResult r = Flash({"list", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }
};

}  // namespace

TEST(FlashCli, StoreListRestoreDeleteAndPack) {
  CliModule m;
  const std::string one = m.dir.Write("one.$$$", std::string(100, 'a'));
  const std::string two = m.dir.Write("Second program.$$$", std::string(300, 'b'));
  const std::string three = m.dir.Write("three.txt", "xyz");
  for (const std::string& file : {one, two, three}) {
    const ProcessResult r = m.Flash({"store", file});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  nlohmann::json files = m.List();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0]["name"], "one.$$$");
  EXPECT_EQ(files[0]["entry"], 9);
  EXPECT_EQ(files[0]["data"], 43);
  EXPECT_EQ(files[1]["name"], "SECOND~1.$$$");
  EXPECT_EQ(files[1]["entry"], 143);
  EXPECT_EQ(files[1]["data"], 177);
  EXPECT_EQ(files[2]["size"], 3);

  ProcessResult r = m.Flash({"restore", "second~1.$$$", m.dir.File("back")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(m.dir.File("back")), std::string(300, 'b'));

  r = m.Flash({"delete", "one.$$$"});
  ASSERT_EQ(r.status, 0) << r.err;
  files = m.List();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["entry"], 9);  // packed at once
  EXPECT_EQ(files[1]["entry"], 43 + 300);

  r = m.Flash({"free", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto free = nlohmann::json::parse(r.out);
  EXPECT_EQ(free["free"], 264 * 1024 - 9 - (34 + 300) - (34 + 3));
  EXPECT_EQ(free["capacity"], 264 * 1024);

  r = m.Flash({"format"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(m.List().empty());
  EXPECT_EQ(m.Flash({"free"}).out, std::to_string(264 * 1024 - 9) + "\n");
}

TEST(FlashCli, RefusalsAndTheirExitCodes) {
  CliModule m;
  const std::string file = m.dir.Write("dup.txt", "data");
  ASSERT_EQ(m.Flash({"store", file}).status, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"store", file}, 2, "already on the module"},
      {{"store", m.dir.File("missing")}, 1, "cannot read"},
      {{"restore", "nothing.txt", m.dir.File("x")}, 2, "no file named nothing.txt"},
      {{"delete", "nothing.txt"}, 2, "no file named nothing.txt"},
      {{"restore", "dup.txt", m.dir.File("no/such/folder")}, 1, "cannot write"},
      {{"list", "extra"}, 64, ""},
      {{"frobnicate"}, 64, ""},
  };
  for (const Case& c : cases) {
    const ProcessResult r = m.Flash(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const std::string big = m.dir.Write("big.bin", std::string(264 * 1024, 'z'));
  ProcessResult r = m.Flash({"store", big});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not enough space"), std::string::npos) << r.err;

  r = RunProgram(ProgramPath("banvero-cli"), {"flash", "--module", "lpt1", "list"});
  EXPECT_EQ(r.status, 64);
  r = RunProgram(ProgramPath("banvero-cli"), {"flash", "--module", "ppdev:" + m.dir.File("parport9"), "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open the flash module"), std::string::npos) << r.err;
}

TEST(FlashCli, LargeFileIsStoredWithAWarning) {
  CliModule m;
  const ProcessResult r = m.Flash({"store", m.dir.Write("large.$$$", std::string(3997, 'L'))});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("larger than 4000 bytes"), std::string::npos);
  EXPECT_EQ(m.List().size(), 1u);
}

TEST(FlashCli, DamagedDataIsRestoredButReported) {
  CliModule m;
  ASSERT_EQ(m.Flash({"store", m.dir.Write("data.bin", std::string(50, 'd'))}).status, 0);
  {
    auto module = MakeModule(-1, m.image);
    auto fat = MakeFat(*module);
    ASSERT_TRUE(fat->Mem().WriteData(std::vector<std::uint8_t>{'X'}, 0, 60));
  }
  const ProcessResult r = m.Flash({"restore", "data.bin", m.dir.File("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no longer matches its CRC"), std::string::npos) << r.err;
  std::string expected(50, 'd');
  expected[60 - 43] = 'X';
  EXPECT_EQ(ReadBytes(m.dir.File("out")), expected);
}

TEST(FlashCli, LoopingTableIsReported) {
  CliModule m;
  ASSERT_EQ(m.Flash({"store", m.dir.Write("a", "1")}).status, 0);
  AlterFirstEntry(m.image, -1, [](TFileEntry& entry) { entry.NextOffset = 9; });  // points back to itself
  ProcessResult r = m.Flash({"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
  r = m.Flash({"store", m.dir.Write("b", "2")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(m.Flash({"format"}).status, 0);
  EXPECT_EQ(m.Flash({"list"}).status, 0);
}
