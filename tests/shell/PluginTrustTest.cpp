// Which plug-in files may be loaded: the rule as a table, then on real files.
#include "shell/PluginTrust.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempDir.h"

namespace banvero {
namespace {

constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 1001;
constexpr gid_t kUserGroup = 1000;  // the user's private group
constexpr gid_t kStaff = 50;        // a group others belong to

TEST(PluginTrust, OwnerAndWriteBitsDecide) {
  struct Case {
    TFileOwnership file;
    TFileOwnership folder;
    const char* reason;
  };
  const TFileOwnership userFolder{kUser, kUserGroup, S_IFDIR | 0755};
  const TFileOwnership rootFolder{0, 0, S_IFDIR | 0755};
  const Case cases[] = {
      {{kUser, kUserGroup, 0644}, userFolder, ""},
      {{0, 0, 0755}, rootFolder, ""},
      {{0, 0, 0644}, userFolder, ""},
      {{kUser, kUserGroup, 0664}, {kUser, kUserGroup, S_IFDIR | 0775}, ""},  // a build under umask 002
      {{kOther, kOther, 0644}, userFolder, "it belongs to another user"},
      {{kUser, kUserGroup, 0644}, {kOther, kOther, S_IFDIR | 0755}, "its folder belongs to another user"},
      {{kUser, kUserGroup, 0646}, userFolder, "it may be changed by any user"},
      {{kUser, kUserGroup, 0644}, {kUser, kUserGroup, S_IFDIR | 0777}, "its folder may be changed by any user"},
      // A shared portable copy: a folder others may write, even with the sticky bit.
      {{kUser, kUserGroup, 0644}, {0, 0, S_IFDIR | S_ISVTX | 0777}, "its folder may be changed by any user"},
      {{kUser, kStaff, 0664}, userFolder, "it may be changed by its group"},
      {{kUser, kUserGroup, 0644}, {kUser, kStaff, S_IFDIR | 0775}, "its folder may be changed by its group"},
  };
  const TPrivateGroupCheck privateGroup = [](gid_t group, uid_t user) {
    return (user == kUser && group == kUserGroup) || (user == 0 && group == 0);
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UntrustedReason(c.file, c.folder, kUser, privateGroup), c.reason)
        << std::oct << c.file.mode << " in " << c.folder.mode << std::dec << ", owners " << c.file.owner << "/"
        << c.folder.owner;
  }
}

TEST(PluginTrust, RealFilesAndLinks) {
  test::TempDir folder;
  ::chmod(folder.Path().c_str(), 0755);
  const std::string library = folder.Write("BV_Test.so", "bytes");
  ::chmod(library.c_str(), 0644);
  EXPECT_EQ(CheckPluginFile(library).state, TPluginFileState::Trusted);
  EXPECT_EQ(CheckPluginFile(folder.File("BV_None.so")).state, TPluginFileState::Missing);
  EXPECT_EQ(CheckPluginFile("BV_Test.so").state, TPluginFileState::Missing) << "relative paths are never looked at";

  // A link is judged by the file it leads to and that file's folder.
  test::TempDir open;
  ::chmod(open.Path().c_str(), 0777);
  const std::string elsewhere = open.Write("real.so", "bytes");
  ::chmod(elsewhere.c_str(), 0644);
  std::filesystem::create_symlink(elsewhere, folder.File("BV_Link.so"));
  const TPluginFileCheck linked = CheckPluginFile(folder.File("BV_Link.so"));
  EXPECT_EQ(linked.state, TPluginFileState::Refused);
  EXPECT_EQ(linked.Sentence(), "The plug-in " + folder.File("BV_Link.so") +
                               " was not loaded: its folder may be changed by any user.");
  ::chmod(open.Path().c_str(), 0700);
}

// Ownership by another user needs root to set up; the suite runs as root in CI.
TEST(PluginTrust, AnotherUsersFileIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  test::TempDir folder;
  ::chmod(folder.Path().c_str(), 0755);
  const std::string library = folder.Write("BV_Test.so", "bytes");
  ::chmod(library.c_str(), 0644);
  ASSERT_EQ(::chown(library.c_str(), 65534, 65534), 0);
  const TPluginFileCheck check = CheckPluginFile(library);
  EXPECT_EQ(check.state, TPluginFileState::Refused);
  EXPECT_EQ(check.why, "it belongs to another user");
  // Root's own group is its private group: group-writable root files pass.
  ASSERT_EQ(::chown(library.c_str(), 0, 0), 0);
  ::chmod(library.c_str(), 0664);
  EXPECT_EQ(CheckPluginFile(library).state, IsPrivateGroupOf(0, 0) ? TPluginFileState::Trusted : TPluginFileState::Refused);
}

}  // namespace
}  // namespace banvero
