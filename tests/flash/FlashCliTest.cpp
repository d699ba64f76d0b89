// banvero-cli flash on simulated module images: the commands, their JSON and
// their exit codes.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "FlashFixture.h"
#include "flash/ImageFile.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// Drives the command line program against a simulated module kept in a temporary image file. Flash
// starts a fresh process on each call, so whatever one command leaves for the next must be in the
// image. Tests that prepare or damage the image in-process have to release their module before the
// next command, since a held image can be refused as in use. List is the usual way back from image
// to expectations, through the JSON output.
struct CliModule {
  TempDir dir;
  // Only the path is made here, not the file: the first store or WriteFiles call creates the
  // image. Members initialise in declaration order, so dir must stay above image, and image above
  // spec.
  std::string image = dir.File("module.img");
  // The busy option is a time in microseconds, 0 to 49999 being accepted; 0 leaves out the
  // simulated waiting, which keeps tests with many process starts quick.
  std::string spec = "sim:" + image + ",busy=0";

  // The module option goes in front of the subcommand and its own arguments, so callers pass only
  // what follows it, such as "store" and a path.
  ProcessResult Flash(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"flash", "--module", spec};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(ProgramPath("banvero-cli"), all);
  }
  // Meant for tables that list without error. A non-zero status is recorded but does not stop the
  // function, and output that is not JSON then makes parse throw, which fails the test.
  nlohmann::json List() const {
    const ProcessResult r = Flash({"list", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }
};

}  // namespace

// Addresses follow from a 9-byte table header and a 34-byte entry in front of each file's data.
// The first entry is at 9 and its data at 43; 100 bytes later, at 143, comes the second entry,
// with data at 177.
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
  EXPECT_EQ(files[2]["row"], 3);
  EXPECT_EQ(files[0]["entry"], 9);
  EXPECT_EQ(files[0]["data"], 43);
  // The long name is stored as a numbered short name in upper case, and this is the name later
  // commands must use.
  EXPECT_EQ(files[1]["name"], "SECOND~1.$$$");
  EXPECT_EQ(files[1]["entry"], 143);
  EXPECT_EQ(files[1]["data"], 177);
  EXPECT_EQ(files[2]["size"], 3);

  // The name is given in lower case although the table holds SECOND~1.$$$, so the lookup must
  // ignore case.
  ProcessResult r = m.Flash({"restore", "second~1.$$$", m.dir.File("back")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(m.dir.File("back")), std::string(300, 'b'));

  r = m.Flash({"delete", "one.$$$"});
  ASSERT_EQ(r.status, 0) << r.err;
  files = m.List();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["entry"], 9);  // packed at once
  // With the first file gone, the 300-byte file has its data at 43, and the next entry follows
  // directly at 343 instead of 477.
  EXPECT_EQ(files[1]["entry"], 43 + 300);

  r = m.Flash({"free", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto free = nlohmann::json::parse(r.out);
  // Each remaining file costs its 34-byte entry besides its data: 270336 - 9 - 334 - 37 leaves
  // 269956 bytes free.
  EXPECT_EQ(free["free"], 264 * 1024 - 9 - (34 + 300) - (34 + 3));
  EXPECT_EQ(free["capacity"], 264 * 1024);

  r = m.Flash({"format"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(m.List().empty());
  // Without the JSON option the output is the bare number and a line end. An empty table still
  // gives up 9 bytes to its header, so 270327 remain.
  EXPECT_EQ(m.Flash({"free"}).out, std::to_string(264 * 1024 - 9) + "\n");
}

// Three kinds of failure are kept apart by exit code: 2 when the request does not suit what is on
// the module, 1 when reading, writing or opening fails or space runs out, and 64 when the command
// line itself is wrong.
TEST(FlashCli, RefusalsAndTheirExitCodes) {
  CliModule m;
  const std::string file = m.dir.Write("dup.txt", "data");
  ASSERT_EQ(m.Flash({"store", file}).status, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // The cases share one module holding only DUP.TXT, stored above. All of them are refused, so
  // none changes what the next one finds.
  const Case cases[] = {
      {{"store", file}, 2, "already on the module"},
      {{"store", m.dir.File("missing")}, 1, "cannot read"},
      {{"restore", "nothing.txt", m.dir.File("x")}, 2, "no file named nothing.txt"},
      {{"delete", "nothing.txt"}, 2, "no file named nothing.txt"},
      {{"restore", "dup.txt", m.dir.File("no/such/folder")}, 1, "cannot write"},
      {{"list", "extra"}, 64, ""},
      {{"restore", "dup.txt", m.dir.File("x"), "--entry", "0"}, 64, "not in range 1 to 1000000"},
      {{"frobnicate"}, 64, ""},
  };
  for (const Case& c : cases) {
    const ProcessResult r = m.Flash(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The file is exactly as large as the whole chip, so it cannot fit even on an almost empty
  // module: the header and its own entry need room as well.
  const std::string big = m.dir.Write("big.bin", std::string(264 * 1024, 'z'));
  ProcessResult r = m.Flash({"store", big});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not enough space"), std::string::npos) << r.err;

  r = RunProgram(ProgramPath("banvero-cli"), {"flash", "--module", "lpt1", "list"});
  EXPECT_EQ(r.status, 64);
  // The order matters: r keeps the result of the last pass, and the range check after the loop
  // reads the message for busy=50000, the first value above the accepted range.
  for (const std::string& option : {",unknown=1", ",busy=50000"}) {
    r = RunProgram(ProgramPath("banvero-cli"), {"flash", "--module", "sim:" + m.image + option, "list"});
    EXPECT_EQ(r.status, 64) << option;
    // substr(1) drops the comma that joins the option to the image path, as the message names the
    // option without it.
    EXPECT_NE(r.err.find(option.substr(1)), std::string::npos) << r.err;
  }
  EXPECT_NE(r.err.find("0 to 49999"), std::string::npos) << r.err;
  r = RunProgram(ProgramPath("banvero-cli"), {"flash", "--module", "sim:" + m.image + ",unknown=1", "list"});
  EXPECT_NE(r.err.find("chip=0xNN, busy=MICROSECONDS"), std::string::npos) << r.err;
  // The path lies in the fresh temporary directory, where no such device exists. The spec is well
  // formed, so this is a failed opening with status 1, not a usage error with 64.
  r = RunProgram(ProgramPath("banvero-cli"), {"flash", "--module", "ppdev:" + m.dir.File("parport9"), "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open the flash module"), std::string::npos) << r.err;
}

// Pins both sides of the limit: 3997 bytes is the smallest size that warns and 3996 the largest
// that does not. The warning goes to the error output and leaves the status at 0, and both files
// are stored.
TEST(FlashCli, LargeFileIsStoredWithAWarning) {
  CliModule m;
  const ProcessResult r = m.Flash({"store", m.dir.Write("large.$$$", std::string(3997, 'L'))});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("has 3997 bytes, 3997 or more"), std::string::npos) << r.err;
  const ProcessResult small = m.Flash({"store", m.dir.Write("small.$$$", std::string(3996, 'S'))});
  ASSERT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(small.err.find("warning"), std::string::npos) << small.err;
  EXPECT_EQ(m.List().size(), 2u);
}

TEST(FlashCli, DamagedDataIsRestoredButReported) {
  CliModule m;
  ASSERT_EQ(m.Flash({"store", m.dir.Write("data.bin", std::string(50, 'd'))}).status, 0);
  {
    // The block ends the in-process module before the next command starts its own process on the
    // same image.
    auto module = MakeModule(-1, m.image);
    auto fat = MakeFat(*module);
    // Writes one byte at page 0, offset 60. The data starts at 43, so this hits index 17 of the
    // file, while the entry and its stored CRC stay as they were.
    ASSERT_TRUE(fat->Mem().WriteData(std::vector<std::uint8_t>{'X'}, 0, 60));
  }
  const ProcessResult r = m.Flash({"restore", "data.bin", m.dir.File("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no longer matches its CRC"), std::string::npos) << r.err;
  // The damaged bytes are still written out in full, so the user gets what is left; only the
  // status and the message tell that the CRC does not match.
  std::string expected(50, 'd');
  expected[60 - 43] = 'X';
  EXPECT_EQ(ReadBytes(m.dir.File("out")), expected);
}

TEST(FlashCli, LoopingTableIsReported) {
  CliModule m;
  ASSERT_EQ(m.Flash({"store", m.dir.Write("a", "1")}).status, 0);
  // The link is the only thing changed: the entry and its data remain valid, so a walk that
  // checked entries alone would go round for ever.
  AlterFirstEntry(m.image, -1, [](TFileEntry& entry) { entry.NextOffset = 9; });  // points back to itself
  ProcessResult r = m.Flash({"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
  // Storing another name fails too, because a new file has to be linked behind the last entry and
  // a loop has none. Format starts a new table, which is why it succeeds and the list works again.
  r = m.Flash({"store", m.dir.Write("b", "2")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(m.Flash({"format"}).status, 0);
  EXPECT_EQ(m.Flash({"list"}).status, 0);
}

namespace {

// An image whose files were written elsewhere: names and stamps as given.
void WriteFiles(const std::string& image, const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files,
                double stamp) {
  // Both objects live only until this function returns, which frees the image for the commands
  // that follow. Storing through the table directly also allows equal names and equal stamps,
  // which the store command would refuse for a name already present. A failed ASSERT_EQ leaves
  // this helper, not the calling test.
  auto module = MakeModule(0x90, image);
  auto fat = MakeFat(*module);
  for (const auto& [name, data] : files) ASSERT_EQ(fat->StoreNamed(data, name, stamp), kFatDone);
}

std::string ImageBytes(const std::string& image) { return ReadBytes(image); }

}  // namespace

// All four files carry the same stamp and each name occurs twice, so neither can identify a file.
// Entry numbers count from 1 in list order, and the different sizes 20, 30, 40 and 50 show which
// file a command really acted on.
TEST(FlashCli, EqualStampsAndEqualNamesActOnTheChosenEntry) {
  CliModule m;
  WriteFiles(m.image, {{"ONE.BIN", Pattern(20, 1)}, {"TWO.BIN", Pattern(30, 2)}, {"TWO.BIN", Pattern(40, 3)},
                       {"ONE.BIN", Pattern(50, 4)}},
             44000.5);
  // A unique name is found by its name, not by the stamp it shares.
  ProcessResult r = m.Flash({"restore", "ONE.BIN", m.dir.File("one")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("entries 1, 4"), std::string::npos) << r.err;
  // The entry number settles which of the two equal names is meant: entry 3 is the 40-byte file,
  // not the 30-byte one at entry 2.
  r = m.Flash({"restore", "two.bin", m.dir.File("two"), "--entry", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::uint8_t> third = Pattern(40, 3);
  EXPECT_EQ(ReadBytes(m.dir.File("two")), std::string(third.begin(), third.end()));

  const std::string before = ImageBytes(m.image);
  // The number does not override the name: both must agree. This protects against a number taken
  // from an older listing, as numbers shift when a file is deleted.
  r = m.Flash({"delete", "TWO.BIN", "--entry", "1"});  // entry 1 is ONE.BIN
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not named TWO.BIN"), std::string::npos) << r.err;
  EXPECT_EQ(m.Flash({"delete", "TWO.BIN"}).status, 2);
  EXPECT_EQ(ImageBytes(m.image), before);

  r = m.Flash({"delete", "TWO.BIN", "--entry", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json files = m.List();
  ASSERT_EQ(files.size(), 3u);
  // Only the 30-byte file is gone. Deleting by stamp could have removed any of the four, and
  // deleting by name could have removed the 40-byte one.
  EXPECT_EQ(files[0]["size"], 20);
  EXPECT_EQ(files[1]["size"], 40);
  EXPECT_EQ(files[2]["size"], 50);
  r = m.Flash({"restore", "TWO.BIN", m.dir.File("left")});  // now the only one
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(m.dir.File("left")), std::string(third.begin(), third.end()));
}

// Each damage is applied to a fresh image with entries at 9, 53 and 107. Reading commands must not
// write even when they find something they could put right; changing the table is left to commands
// that ask for it.
TEST(FlashCli, QueriesLeaveADamagedImageByteIdentical) {
  struct Case {
    const char* what;
    std::function<void(TSerialFat&)> damage;
    int listStatus, freeStatus;
  };
  const Case cases[] = {
      {"bad header state",
       [](TSerialFat& fat) {
         // A fresh header lists no file, so the first link is set back to address 9. Only the
         // state is then out of order, and both list and free still succeed.
         TTableHeader header = TTableHeader::Fresh();
         header.State = 5;
         header.FirstOffset = 9;
         ASSERT_TRUE(fat.Mem().WriteData(header.Encode(), 0, 0));
       },
       0, 0},
      {"garbage first entry",
       [](TSerialFat& fat) {
         TFileEntry entry = fat.ReadEntry(9);
         // A size of 1 << 30 is about a gigabyte, far beyond the end of the chip, so the first
         // entry already stops the walk.
         entry.Size = 1 << 30;
         ASSERT_TRUE(fat.WriteEntry(9, entry));
       },
       1, 1},
      {"loop",
       [](TSerialFat& fat) {
         // Address 53 is the second entry, behind the header, one entry and 10 data bytes. Linking
         // it to 9 makes the list run A, B, A and never reach C.
         TFileEntry entry = fat.ReadEntry(9 + 34 + 10);
         entry.NextPage = 0;
         entry.NextOffset = 9;
         ASSERT_TRUE(fat.WriteEntry(9 + 34 + 10, entry));
       },
       1, 1},
  };
  for (const Case& c : cases) {
    CliModule m;
    WriteFiles(m.image, {{"A.BIN", Pattern(10, 1)}, {"B.BIN", Pattern(20, 2)}, {"C.BIN", Pattern(30, 3)}}, 1.0);
    {
      auto module = MakeModule(-1, m.image);
      auto fat = MakeFat(*module);
      c.damage(*fat);
    }
    const std::string before = ImageBytes(m.image);
    ProcessResult r = m.Flash({"list"});
    EXPECT_EQ(r.status, c.listStatus) << c.what << ": " << r.err;
    EXPECT_EQ(m.Flash({"--json", "list"}).status, c.listStatus) << c.what;
    r = m.Flash({"free"});
    EXPECT_EQ(r.status, c.freeStatus) << c.what << ": " << r.out;
    if (c.freeStatus != 0) {
      EXPECT_NE(r.err.find("restore the files you need first"), std::string::npos) << r.err;
    }
    // The status is left unchecked because it is not the point here; the comparison below covers
    // this command together with the queries before it.
    m.Flash({"verify"});
    EXPECT_EQ(ImageBytes(m.image), before) << c.what;
    // A table that cannot be packed is not touched by a delete either.
    if (std::string(c.what) == "loop") {
      r = m.Flash({"delete", "B.BIN"});
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(ImageBytes(m.image), before) << c.what;
    }
  }
}

TEST(FlashCli, RepairSaysWhatItDrops) {
  CliModule m;
  WriteFiles(m.image, {{"A.BIN", Pattern(10, 1)}, {"B.BIN", Pattern(20, 2)}, {"C.BIN", Pattern(30, 3)}}, 1.0);
  ProcessResult r = m.Flash({"repair"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("needs no repair"), std::string::npos) << r.out;

  // A negative size makes entry 1 unusable and so cuts off the two files behind it, although their
  // own entries at 53 and 107 are whole. Repair has to find them by searching the chip instead of
  // following links.
  AlterFirstEntry(m.image, -1, [](TFileEntry& entry) { entry.Size = -1; });
  r = m.Flash({"repair"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("the list broke off: entry 1, A.BIN (entry at address 9), is damaged: its size is -1"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dropped  A.BIN (entry at address 9): its entry is damaged: its size is -1"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("kept     B.BIN (entry at address 53); the list no longer reached it: found by searching"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 files kept, 1 dropped"), std::string::npos) << r.out;
  const nlohmann::json files = m.List();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["name"], "B.BIN");

  // Format also names what it removes, so the output is the last record of the files that were on
  // the module.
  r = m.Flash({"format"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 files dropped: B.BIN, C.BIN"), std::string::npos) << r.out;
}

// A damaged header costs no file: what restored before the repair (and
// what the header hid) restores after it.
TEST(FlashCli, RepairOfADamagedHeaderKeepsEveryFile) {
  struct Case {
    const char* what;
    // Offset in the image file. The signature takes bytes 0 to 3 of the header and the state byte
    // follows at 4.
    std::streamoff at;
    char value;
    // Whether a file can be restored with the damage in place: a state of 0xFF hides the files,
    // while the other two changes leave them readable.
    bool restoresBefore;
  };
  for (const Case& c : {Case{"state 0xFF", 4, '\xFF', false}, Case{"state 0x01", 4, '\x01', true},
                        Case{"signature SHCX", 3, 'X', true}}) {
    CliModule m;
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
        {"A.BIN", Pattern(10, 1)}, {"B.BIN", Pattern(300, 2)}, {"C.BIN", Pattern(30, 3)}};
    WriteFiles(m.image, files, 1.0);
    ChangeImageByte(m.image, c.at, c.value);
    const std::string out = m.dir.File("out");
    EXPECT_EQ(m.Flash({"restore", "B.BIN", out}).status == 0, c.restoresBefore) << c.what;
    const ProcessResult r = m.Flash({"repair"});
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_NE(r.out.find("rewrote the table header"), std::string::npos) << c.what << ": " << r.out;
    EXPECT_NE(r.out.find("3 files kept; no file was dropped"), std::string::npos) << c.what << ": " << r.out;
    for (const auto& [name, bytes] : files) {
      ASSERT_EQ(m.Flash({"restore", name, out}).status, 0) << c.what << ": " << name;
      EXPECT_EQ(ReadBytes(out), std::string(bytes.begin(), bytes.end())) << c.what << ": " << name;
    }
    // A second repair must find nothing to do, which shows that the rewritten header is a sound
    // one and that repair does not go on changing a good table.
    EXPECT_NE(m.Flash({"repair"}).out.find("needs no repair (3 files listed)"), std::string::npos) << c.what;
  }
}

TEST(FlashCli, VerifyReportsFilesThatNoLongerMatchTheirCrc) {
  CliModule m;
  WriteFiles(m.image, {{"A.BIN", Pattern(10, 1)}, {"B.BIN", Pattern(20, 2)}}, 1.0);
  ProcessResult r = m.Flash({"verify"});
  EXPECT_EQ(r.status, 0) << r.err;
  {
    auto module = MakeModule(-1, m.image);
    auto fat = MakeFat(*module);
    // Address 92 is index 5 of B.BIN's data, which starts at 87, so A.BIN and both entries stay
    // intact.
    ASSERT_TRUE(fat->Mem().WriteData(std::vector<std::uint8_t>{'X'}, 0, 9 + 34 + 10 + 34 + 5));
  }
  r = m.Flash({"verify"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("B.BIN"), std::string::npos) << r.out;
  // The plain output names only files that fail, whereas the JSON form lists both with a flag
  // each. The status is 1 in either form.
  EXPECT_EQ(r.out.find("A.BIN"), std::string::npos) << r.out;
  r = m.Flash({"--json", "verify"});
  EXPECT_EQ(r.status, 1);
  const nlohmann::json files = nlohmann::json::parse(r.out);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["crc_ok"], true);
  EXPECT_EQ(files[1]["crc_ok"], false);
}

TEST(FlashCli, LongNamesSharingSixLettersAreAllStored) {
  CliModule m;
  // Each file is written just before its own store. They all hold the same single byte, so if they
  // were written beforehand, a later one could pass for an unchanged copy of an earlier one and be
  // refused.
  for (int i = 1; i <= 11; ++i) {
    const ProcessResult r = m.Flash({"store", m.dir.Write("Programme " + std::to_string(i) + ".txt", "x")});
    ASSERT_EQ(r.status, 0) << i << ": " << r.err;
  }
  const nlohmann::json files = m.List();
  ASSERT_EQ(files.size(), 11u);
  EXPECT_EQ(files[0]["name"], "PROGRA~1.TXT");
  EXPECT_EQ(files[8]["name"], "PROGRA~9.TXT");
  // The part before the dot is limited to eight characters. From number 10 on the suffix needs
  // three of them, so the letters shrink from six to five.
  EXPECT_EQ(files[9]["name"], "PROGR~10.TXT");
  EXPECT_EQ(files[10]["name"], "PROGR~11.TXT");
}

// The module keeps no long names: a long-named file is the same one when a
// numbered short name of it holds the same bytes and the file has not
// changed since (the test above stores files written after each store).
TEST(FlashCli, TheSameLongNamedFileIsRefusedOthersAreStored) {
  CliModule m;
  const std::string same = m.dir.Write("Programme final.txt", "content");
  // Setting the file's time back an hour makes it clearly older than its store. A file written in
  // the same moment could count as changed since, and the second store would then be accepted.
  std::filesystem::last_write_time(same, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_EQ(m.Flash({"store", same}).status, 0);
  ProcessResult r = m.Flash({"store", same});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("already on the module as PROGRA~1.TXT"), std::string::npos) << r.err;
  // Shares the first six letters but not the content, so it is a different file and takes the next
  // free number.
  r = m.Flash({"store", m.dir.Write("Programme draft.txt", "other content")});
  EXPECT_EQ(r.status, 0) << r.err;
  const nlohmann::json files = m.List();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1]["name"], "PROGRA~2.TXT");
}

// Columns are counted in characters: a Cyrillic name takes two bytes a letter.
TEST(FlashCli, ListColumnsLineUpWithCyrillicNames) {
  CliModule m;
  for (const char* name : {"ПЛАН.TXT", "plan.txt"}) {
    ASSERT_EQ(m.Flash({"store", m.dir.Write(name, "12345")}).status, 0) << name;
  }
  const ProcessResult r = m.Flash({"list"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::size_t> sizeColumns;
  std::istringstream lines(r.out);
  // Each output line must be a file row, as a heading or a total without the searched text would
  // fail the assertion. The digit 5 followed by two spaces occurs at the size, the names and row
  // numbers having no 5.
  for (std::string line; std::getline(lines, line);) {
    // The column of the size's last digit, in characters.
    const std::size_t at = line.find("5  ");
    ASSERT_NE(at, std::string::npos) << line;
    std::size_t characters = 0;
    // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 only continue a
    // character. The four Cyrillic letters take eight bytes but add 4, so both names count as
    // eight characters.
    for (std::size_t i = 0; i < at; ++i) characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    sizeColumns.push_back(characters);
  }
  ASSERT_EQ(sizeColumns.size(), 2u) << r.out;
  EXPECT_EQ(sizeColumns[0], sizeColumns[1]) << r.out;
}

TEST(FlashCli, QueriesNameADamagedEntryBehindTheFirst) {
  struct Case {
    const char* field;  // what the error must name
    std::function<void(TFileEntry&)> damage;
    // It is 4 when the fifth entry itself is unusable and 5 when only its link is bad, since that
    // file can still be shown before the walk stops.
    std::size_t listed;  // rows shown in front of the error
  };
  // Address 185: the header and four files of 34 + 10 bytes each. Its data belongs at 219, so
  // setting the data offset to 185 points back at the entry itself, and link offset 53 is entry 2.
  constexpr std::int64_t kFifth = 9 + 4 * (34 + 10);
  const Case cases[] = {
      {"data page is 5000", [](TFileEntry& e) { e.DataPage = 5000; }, 4},
      {"data offset is 300", [](TFileEntry& e) { e.DataOffset = 300; }, 4},
      {"size is -1", [](TFileEntry& e) { e.Size = -1; }, 4},
      {"runs past the end of the chip", [](TFileEntry& e) { e.Size = 270300; }, 4},
      {"lies before the end of the entry", [](TFileEntry& e) { e.DataOffset = kFifth % 264; }, 4},
      {"link page is 5000", [](TFileEntry& e) { e.NextPage = 5000; }, 5},
      {"link offset is 300", [](TFileEntry& e) { e.NextOffset = 300; }, 5},
      {"link points into the table header", [](TFileEntry& e) { e.NextPage = 0, e.NextOffset = 4; }, 5},
      {"leads back to entry 2", [](TFileEntry& e) { e.NextPage = 0, e.NextOffset = 9 + 44; }, 5},
  };
  for (const Case& c : cases) {
    CliModule m;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (int i = 1; i <= 18; ++i) files.push_back({"F" + std::to_string(i) + ".BIN", Pattern(10, i)});
    WriteFiles(m.image, files, 1.0);
    {
      auto module = MakeModule(-1, m.image);
      auto fat = MakeFat(*module);
      TFileEntry entry = fat->ReadEntry(kFifth);
      // Makes sure the computed address really is the fifth entry before it is damaged; otherwise
      // the expected messages would be about another one.
      ASSERT_EQ(entry.NameBytes(), "F5.BIN");
      c.damage(entry);
      ASSERT_TRUE(fat->WriteEntry(kFifth, entry));
    }
    const std::string before = ImageBytes(m.image);
    for (const std::string query : {"list", "free", "verify"}) {
      const ProcessResult r = m.Flash({query});
      EXPECT_EQ(r.status, 1) << c.field << ", " << query << ": " << r.out;
      EXPECT_NE(r.err.find("entry 5 (at address " + std::to_string(kFifth) + ")"), std::string::npos)
          << c.field << ", " << query << ": " << r.err;
      EXPECT_NE(r.err.find(c.field), std::string::npos) << query << ": " << r.err;
    }
    const ProcessResult r = m.Flash({"--json", "list"});
    EXPECT_EQ(r.status, 1) << c.field;
    // Even on failure the output is complete JSON holding the rows read so far, with the error
    // kept to the other stream, so a program can still use the good part.
    EXPECT_EQ(nlohmann::json::parse(r.out).size(), c.listed) << c.field;
    EXPECT_EQ(ImageBytes(m.image), before) << c.field;
  }
}

TEST(FlashCli, QueriesNeitherCreateNorFillAnImage) {
  CliModule m;
  for (const std::string query : {"list", "free", "verify"}) {
    ProcessResult r = m.Flash({query});
    EXPECT_EQ(r.status, 1) << query;
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << query << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(m.image)) << query;
  }
  ProcessResult r = m.Flash({"restore", "A.BIN", m.dir.File("out")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(m.image));

  // An existing file of 0 bytes is a separate case from a missing one: a query must report it as
  // empty and leave its length at 0 rather than lay out a blank module in it.
  m.dir.Write("module.img", "");
  for (const std::string query : {"list", "free", "verify"}) {
    r = m.Flash({query});
    EXPECT_EQ(r.status, 1) << query;
    EXPECT_NE(r.err.find("is empty (0 bytes)"), std::string::npos) << query << ": " << r.err;
    EXPECT_EQ(std::filesystem::file_size(m.image), 0u) << query;
  }
}

namespace {

// How the image file was opened, as inotify tells it: a close after an
// opening for writing (or a write) even when nothing changed, or a close
// after a read-only opening.
struct ImageOpenings {
  bool forWriting = false;
  bool readOnly = false;
};

// Owns the inotify descriptor; closing it also ends the watch. Events gather in the kernel while
// commands run, and Take collects them afterwards.
class ImageWatch {
 public:
  // Non-blocking mode lets Take stop once the queue is empty instead of waiting for another event.
  // Close-on-exec keeps the descriptor out of the command line processes the tests start.
  explicit ImageWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY);
  }
  ~ImageWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  // Empties the queue, so each call tells only what happened since the one before. RunProgram has
  // returned the exit status by then, so the closes of that command are already queued.
  ImageOpenings Take() {
    ImageOpenings seen;
    // The buffer is read as inotify_event records, so it needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return seen;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & (IN_CLOSE_WRITE | IN_MODIFY)) != 0) seen.forWriting = true;
        if ((event->mask & IN_CLOSE_NOWRITE) != 0) seen.readOnly = true;
        // Records vary in length: an optional name follows the fixed part, and its size must be
        // added to reach the next record.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

}  // namespace

// The queries open the image read-only: they work on an image the user may
// not write, and (watched through inotify, which root's permissions do not
// hide) none of them opens it for writing.
TEST(FlashCli, AReadOnlyImageIsListedFreedAndVerified) {
  CliModule m;
  WriteFiles(m.image, {{"A.BIN", Pattern(10, 1)}, {"B.BIN", Pattern(20, 2)}}, 1.0);
  // Replaces all permissions, leaving the owner read access only. This must come after WriteFiles,
  // which needs to write.
  std::filesystem::permissions(m.image, std::filesystem::perms::owner_read);
  // Permissions do not stop root, so the outcome of the store at the end depends on who runs the
  // test.
  const bool root = ::access(m.image.c_str(), W_OK) == 0;
  // Starts after the image was filled, so the writing done by the setup is not counted against the
  // queries.
  ImageWatch watch(m.image);
  ASSERT_TRUE(watch.Ok());
  EXPECT_EQ(m.List().size(), 2u);
  for (const std::string query : {"free", "verify"}) {
    const ProcessResult r = m.Flash({query});
    EXPECT_EQ(r.status, 0) << query << ": " << r.err;
  }
  ProcessResult r = m.Flash({"restore", "B.BIN", m.dir.File("b")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::uint8_t> b = Pattern(20, 2);
  EXPECT_EQ(ReadBytes(m.dir.File("b")), std::string(b.begin(), b.end()));
  const ImageOpenings queries = watch.Take();
  // Also shows that the watch works at all; without it, seeing no opening for writing would prove
  // nothing.
  EXPECT_TRUE(queries.readOnly);
  EXPECT_FALSE(queries.forWriting);

  r = m.Flash({"store", m.dir.Write("c.bin", "c")});
  if (root) {
    // Root may write the image: the store does, and the watch sees it.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(watch.Take().forWriting);
  } else {
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open module image"), std::string::npos) << r.err;
  }
}

TEST(FlashCli, AQueryWaitsForNoOtherReaderButAWriterIsAlone) {
  CliModule m;
  WriteFiles(m.image, {{"A.BIN", Pattern(10, 1)}}, 1.0);
  TSimOptions options;
  options.ImagePath = m.image;
  options.ReadOnly = true;
  std::string error;
  // This process keeps the image open for reading until the test ends. A list, another reader, may
  // join it, but a store needs the image to itself and is refused at once.
  auto reader = TSimulatedModule::Create(options, error);
  ASSERT_NE(reader, nullptr) << error;
  EXPECT_EQ(m.Flash({"list"}).status, 0);
  const ProcessResult r = m.Flash({"store", m.dir.Write("c.bin", "c")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("in use by another program"), std::string::npos) << r.err;
}

TEST(ImageFile, AReadOnlyOpeningCannotWrite) {
  TempDir dir;
  const std::string path = dir.Write("module.img", std::string(264 * 1024, '\xFF'));
  TImageFile image;
  std::string error;
  ASSERT_TRUE(image.Open(path, error, true)) << error;
  // Zero differs from the 0xFF that fills the file, so a write that got through would show in the
  // comparison.
  const std::uint8_t byte = 0;
  EXPECT_FALSE(image.WriteAt(&byte, 1, 0));
  EXPECT_EQ(ReadBytes(path), std::string(264 * 1024, '\xFF'));
  TImageFile missing;
  EXPECT_FALSE(missing.Open(dir.File("none.img"), error, true));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.img")));
}

TEST(FlashCli, RestoreRefusesTheModulesOwnImageAndAnImageInUse) {
  CliModule m;
  WriteFiles(m.image, {{"A.BIN", Pattern(10, 1)}, {"B.BIN", Pattern(20, 2)}}, 1.0);
  const std::string before = ImageBytes(m.image);
  const std::string symlink = m.dir.File("link.img");
  const std::string hardlink = m.dir.File("hard.img");
  std::filesystem::create_symlink(m.image, symlink);
  std::filesystem::create_hard_link(m.image, hardlink);
  // Four ways to reach the same file: its path, a symbolic link, a hard link and a differently
  // spelled path. Comparing path text would miss three of them, so the check has to recognise the
  // file itself, and do so before the output is opened and emptied.
  for (const std::string& out : {m.image, symlink, hardlink, m.dir.File("./module.img")}) {
    const ProcessResult r = m.Flash({"restore", "A.BIN", out});
    EXPECT_EQ(r.status, 2) << out;
    EXPECT_NE(r.err.find("the module's own image"), std::string::npos) << out << ": " << r.err;
    EXPECT_EQ(ImageBytes(m.image), before) << out;
  }

  // Another module's image, held by the program that drives it.
  CliModule other;
  WriteFiles(other.image, {{"C.BIN", Pattern(30, 3)}}, 1.0);
  const std::string otherBefore = ImageBytes(other.image);
  {
    // Must stay alive through the restore, as it is what makes the other image count as in use.
    // The refusal has to come before anything is written, which the byte comparison checks.
    auto held = MakeModule(-1, other.image);
    const ProcessResult r = m.Flash({"restore", "A.BIN", other.image});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("in use by another program"), std::string::npos) << r.err;
    EXPECT_EQ(ImageBytes(other.image), otherBefore);
  }
  // An ordinary output file still works, so the refusals above come from the destination and not
  // from the module or the file.
  const ProcessResult r = m.Flash({"restore", "A.BIN", m.dir.File("a.bin")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::uint8_t> a = Pattern(10, 1);
  EXPECT_EQ(ReadBytes(m.dir.File("a.bin")), std::string(a.begin(), a.end()));
}
