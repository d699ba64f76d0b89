// The program store: bytes kept once under their hash and handed back only
// while they still match it; collection keeps what recent log lines name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "shell/ContentStore.h"
#include "shell/Sha256.h"
#include "shell/TransferLog.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Gives each test its own temporary folder, so entries stored by one test cannot be seen by
// another.
class ContentStoreTest : public ::testing::Test {
 protected:
  // Stores the text and returns the hash it was filed under. It uses EXPECT because the ASSERT
  // macros return without a value and so do not compile in a function that returns one.
  std::string Store(const std::string& text) {
    std::string sha;
    std::string error;
    EXPECT_TRUE(StoreContent(folder_, Bytes(text), sha, error)) << error;
    return sha;
  }

  // Must stay declared before folder_, whose initialiser calls it; members are set up in the order
  // of declaration.
  test::TempDir dir_;
  // The slash at the end matters: the tests build an entry's path by appending the hash directly.
  std::string folder_ = dir_.File("state/programs/");
};

TEST_F(ContentStoreTest, KeepsBytesUnderTheirHashForThisUserAlone) {
  const std::string sha = Store("PROGRAM ONE");
  EXPECT_EQ(sha, Sha256Hex(reinterpret_cast<const std::uint8_t*>("PROGRAM ONE"), 11));
  struct stat info {};
  ASSERT_EQ(::stat((folder_ + sha).c_str(), &info), 0);
  // The mask drops the file type bits. What is left must be read and write for the owner and
  // nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::vector<std::uint8_t> back;
  std::string error;
  ASSERT_TRUE(LoadContent(folder_, sha, back, error)) << error;
  EXPECT_EQ(back, Bytes("PROGRAM ONE"));
  EXPECT_EQ(Store("PROGRAM ONE"), sha) << "storing again is the same entry";
}

TEST_F(ContentStoreTest, ADamagedEntryIsNeverHandedOutAndStoringAgainMendsIt) {
  const std::string sha = Store("PROGRAM ONE");
  std::filesystem::permissions(folder_ + sha, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  // The new text is as long as the old one, 11 bytes, so a check of the size alone would not
  // notice the change; only hashing the content does.
  std::ofstream(folder_ + sha, std::ios::binary | std::ios::trunc) << "PROGRAM TWO";
  std::vector<std::uint8_t> back;
  std::string error;
  EXPECT_FALSE(LoadContent(folder_, sha, back, error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  // The buffer stays empty on failure, so the damaged bytes do not reach a caller through it.
  EXPECT_TRUE(back.empty());
  // Storing must not stop at finding a file of that name; it has to replace the damaged content.
  Store("PROGRAM ONE");
  EXPECT_TRUE(LoadContent(folder_, sha, back, error)) << error;
}

TEST_F(ContentStoreTest, RefusesNamesThatAreNoHash) {
  std::vector<std::uint8_t> back;
  std::string error;
  // In turn: empty, a path leading out of the folder, upper-case digits, and one digit short of
  // 64.
  const std::vector<std::string> names = {"", "../transfers.log", std::string(64, 'A'), std::string(63, 'a')};
  for (const std::string& name : names) {
    EXPECT_FALSE(IsContentName(name)) << name;
    EXPECT_FALSE(LoadContent(folder_, name, back, error)) << name;
  }
  // This name is well formed but has no entry, which is reported with a message of its own.
  EXPECT_FALSE(LoadContent(folder_, std::string(64, 'a'), back, error));
  EXPECT_NE(error.find("not in the store"), std::string::npos) << error;
}

TEST_F(ContentStoreTest, ALinkInPlaceOfTheFolderIsRefused) {
  std::filesystem::create_directories(dir_.File("elsewhere"));
  // The parent is a real folder, so the link at the last step is the only thing that can cause the
  // refusal.
  std::filesystem::create_directories(dir_.File("state"));
  std::filesystem::create_directory_symlink(dir_.File("elsewhere"), dir_.File("state/programs"));
  std::string sha;
  std::string error;
  // folder_ ends in a slash, and a path written that way is resolved through the link, so the link
  // has to be looked for under the name without it.
  EXPECT_FALSE(StoreContent(folder_, Bytes("X"), sha, error));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.File("elsewhere")));
}

TEST_F(ContentStoreTest, CollectionRemovesOnlyHashesNotKept) {
  const std::string kept = Store("KEPT");
  const std::string dropped = Store("DROPPED");
  // Its name is no hash, so collection must leave it alone although it is not in the keep set.
  const std::string other = dir_.Write("state/programs/notes.txt", "not an entry");
  const TContentCollection collected = CollectContent(folder_, {kept});
  ASSERT_TRUE(collected.ok) << collected.error;
  EXPECT_EQ(collected.removed, 1u);
  // The size of the content "DROPPED", 7 bytes.
  EXPECT_EQ(collected.removedBytes, 7u);
  EXPECT_TRUE(std::filesystem::exists(folder_ + kept));
  EXPECT_FALSE(std::filesystem::exists(folder_ + dropped));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(ContentStoreTest, RecentLogLinesKeepWhatTheyName) {
  const std::string log = dir_.File("transfers.log");
  const std::string oldSha(64, '1');
  const std::string newSha(64, '2');
  const std::string undatedSha(64, '3');
  // The first line is older than the limit and is left out, the second is newer and kept. The
  // third has a time that cannot be parsed and is kept to be on the safe side. The last is no log
  // entry and must not make the reading fail.
  std::ofstream(log) << "{\"time\":\"2020-01-01T10:00:00+00:00\",\"ok\":true,\"sha256\":\"" << oldSha << "\"}\n"
                     << "{\"time\":\"2026-12-17T10:00:00+00:00\",\"ok\":true,\"sha256\":\"" << newSha << "\"}\n"
                     << "{\"time\":\"yesterday\",\"ok\":true,\"sha256\":\"" << undatedSha << "\"}\n"
                     << "not a line\n";
  std::time_t since = 0;
  ASSERT_TRUE(ParseLogTime("2026-12-01T00:00:00+00:00", since));
  std::set<std::string> keep;
  std::string error;
  ASSERT_TRUE(ReferencedContent(log, since, keep, error)) << error;
  EXPECT_EQ(keep, (std::set<std::string>{newSha, undatedSha}));
}

TEST_F(ContentStoreTest, ALogThatCannotBeReadKeepsEverything) {
  // A folder exists under the log's name but cannot be read as a file. The result must be false,
  // since collecting with an incomplete keep set would remove entries that are still named.
  std::filesystem::create_directories(dir_.File("folder-as-log"));
  std::set<std::string> keep;
  std::string error;
  EXPECT_FALSE(ReferencedContent(dir_.File("folder-as-log"), 0, keep, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace banvero
