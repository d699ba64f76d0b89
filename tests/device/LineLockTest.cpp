// Line keys and line locks: every spelling of a line is one line, and a line
// held by one program is seen as held, with its holder, by every other.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "DeviceTestSupport.h"
#include "device/lines/LineKey.h"
#include "device/lines/LineLock.h"

namespace banvero::test {
namespace {

// Checks that CanonicalLineKey gives different spellings of a line the same key, and that
// TLineLock turns such a key into a lock file that one holder has at a time. The lock tests pass
// their keys as plain text and work in a temporary folder, so no device is needed.
TEST(LineKey, SpellingsOfOneLineAreOneKeyAndOtherLinesAreNot) {
  TempDir dir;
  const std::string device = dir.Write("ttyFAKE0", "");
  const std::string link = dir.File("board-link");
  std::filesystem::create_symlink(device, link);
  // Leaves the folder and enters it again, so the text differs while the file is the same.
  const std::string dotted = (dir.Path() / ".." / dir.Path().filename() / "ttyFAKE0").string();
  struct Case {
    std::string a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {device, link, true},
      {device, dotted, true},
      {"tcp://localhost:4001", "tcp://127.0.0.1:4001", true},
      {"rfc2217://127.0.0.1:4001", "tcp://127.0.0.1:4001", true},  // one server port is one wire
      {"tcp://127.0.0.1:04001", "tcp://127.0.0.1:4001", true},
      {"tcp://127.0.0.1:4001", "tcp://127.0.0.1:4002", false},
      {device, dir.Write("ttyFAKE1", ""), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanonicalLineKey(c.a) == CanonicalLineKey(c.b), c.same)
        << c.a << " -> " << CanonicalLineKey(c.a) << " / " << c.b << " -> " << CanonicalLineKey(c.b);
  }
}

TEST(LineLock, AHeldLineNamesItsHolderUntilItIsGivenBack) {
  TempDir dir;
  const std::string folder = dir.Path().string() + "/";
  std::string holder, error;
  auto first = TLineLock::TryTake(folder, "dev:/dev/ttyS9", "banvero-cli (pid 42)", holder, error);
  ASSERT_NE(first, nullptr) << error;
  struct stat info {};
  ASSERT_EQ(::stat(TLineLock::FileFor(folder, "dev:/dev/ttyS9").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A null result has two meanings: a held line fills in holder and leaves error empty, while a
  // failure sets error.
  EXPECT_EQ(TLineLock::TryTake(folder, "dev:/dev/ttyS9", "Banvero (pid 7)", holder, error), nullptr);
  EXPECT_EQ(holder, "banvero-cli (pid 42)");
  EXPECT_EQ(error, "");
  // The lock returned here is a temporary and is released at the end of the statement.
  EXPECT_NE(TLineLock::TryTake(folder, "dev:/dev/ttyS8", "Banvero (pid 7)", holder, error), nullptr)
      << "another line is free";

  first.reset();
  EXPECT_NE(TLineLock::TryTake(folder, "dev:/dev/ttyS9", "Banvero (pid 7)", holder, error), nullptr);
}

TEST(LineLock, ALinkPlantedAtTheLockFileIsNotFollowed) {
  TempDir dir;
  const std::string folder = dir.Path().string() + "/";
  const std::string target = dir.Write("victim", "keep");
  std::filesystem::create_symlink(target, TLineLock::FileFor(folder, "dev:/dev/ttyS9"));
  std::string holder, error;
  // The attempt must fail with an error, and the file behind the link must keep its content.
  EXPECT_EQ(TLineLock::TryTake(folder, "dev:/dev/ttyS9", "x", holder, error), nullptr);
  EXPECT_NE(error, "");
  EXPECT_EQ(ReadBytes(target), "keep");
}

TEST(LineLock, KeysThatDifferOnlyInCharactersAFileNameCannotHoldGetTheirOwnFiles) {
  // Replacing both ':' and '/' by one filler character would give these two keys the same name,
  // and two separate lines would then block each other.
  EXPECT_NE(TLineLock::FileFor("/r/", "dev:/dev/a:b"), TLineLock::FileFor("/r/", "dev:/dev/a/b"));
  const std::string name = std::filesystem::path(TLineLock::FileFor("/r/", "net:[::1]:4001/x")).filename().string();
  EXPECT_EQ(name.find_first_of("/:[]"), std::string::npos) << name;
}

}  // namespace
}  // namespace banvero::test
