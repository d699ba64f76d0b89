/*
 * Checks how files are opened for reading and replaced on writing when the path may name something
 * else: a FIFO, a folder, a socket, a device or a link. Rules passed to the reader decide whether
 * links, foreign owners and modes open to others are accepted, and the default rules accept a
 * plain file whatever its mode or owner. The same odd files go through the reading and the writing
 * tests, which expect a refusal naming path and kind, with the file left as it was.
 */
#include "core/RegularFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "core/FileIO.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

using test::ReadBytes;
using test::TempDir;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// and keeps the permission bits; a failed lookup gives 0, which no expected mode here equals.
mode_t ModeOf(const std::string& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A listening socket at `path`, closed again; the name stays behind.
void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds. The structure was zeroed, so the name stays
  // terminated; a longer path would be cut short.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  // The bind is what creates the name in the folder. A fatal assertion in a helper leaves the
  // helper alone, and the calling test runs on.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Something that is not a regular file, with the words the refusal names it by.
struct Odd {
  std::string path;
  std::string kind;
};

// A FIFO, a folder, a socket, and (as root) a device node: all in the test's folder.
std::vector<Odd> OddFiles(const TempDir& dir) {
  std::vector<Odd> odd;
  const std::string fifo = dir.File("fifo");
  // An entry is listed only if it could be created. Making a device node normally needs root, so
  // an ordinary run tests one kind fewer instead of failing.
  if (::mkfifo(fifo.c_str(), 0600) == 0) odd.push_back({fifo, "FIFO"});
  const std::string folder = dir.File("folder");
  std::filesystem::create_directory(folder);
  odd.push_back({folder, "a folder"});
  const std::string socket = dir.File("socket");
  MakeSocket(socket);
  odd.push_back({socket, "a socket"});
  const std::string device = dir.File("null");
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) odd.push_back({device, "character device"});
  return odd;
}

TEST(RegularFileTest, ReadsOnlyARegularFileAndNeverBlocks) {
  TempDir dir;
  const std::string file = dir.Write("plain", "text");
  const TRegularFileRead plain = ReadRegularFile(file, 100, {});
  EXPECT_TRUE(plain.ok);
  EXPECT_EQ(plain.content, "text");

  const TRegularFileRead missing = ReadRegularFile(dir.File("none"), 100, {});
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.missing);
  // A missing file is told by its flag and leaves the error text empty, so a caller that looks
  // only at the error would take it for no problem.
  EXPECT_EQ(missing.error, "");

  // A FIFO nobody writes to would block a plain open for ever.
  for (const Odd& odd : OddFiles(dir)) {
    SCOPED_TRACE(odd.path);
    const TRegularFileRead read = ReadRegularFile(odd.path, 100, {});
    EXPECT_FALSE(read.ok);
    EXPECT_FALSE(read.missing);
    EXPECT_TRUE(Contains(read.error, odd.path)) << read.error;
    EXPECT_TRUE(Contains(read.error, odd.kind)) << read.error;
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadWholeFile(odd.path, 100, bytes), TReadResult::CannotOpen);
  }

  // The file holds 4 bytes and the limit is 3. The read is refused as a whole; the content stays
  // empty and is not cut to "tex".
  const TRegularFileRead large = ReadRegularFile(file, 3, {});
  EXPECT_FALSE(large.ok);
  EXPECT_TRUE(large.content.empty());
  EXPECT_TRUE(Contains(large.error, "larger than 3 bytes")) << large.error;
}

TEST(RegularFileTest, ALinkIsFollowedOnlyWhereTheRulesAllowIt) {
  TempDir dir;
  const std::string target = dir.Write("target", "behind the link");
  const std::string link = dir.File("link");
  std::filesystem::create_symlink(target, link);
  // The first flag of the rules decides whether a link is followed: true reads the target, false
  // refuses and names the link itself.
  EXPECT_EQ(ReadRegularFile(link, 100, {true, false}).content, "behind the link");
  const TRegularFileRead refused = ReadRegularFile(link, 100, {false, false});
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(Contains(refused.error, link + " is a symbolic link")) << refused.error;
  EXPECT_TRUE(Contains(RegularFileProblem(link, {false, false}), "symbolic link"));
  // A link to a FIFO is judged by the FIFO.
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir.File("to-fifo"));
  EXPECT_TRUE(Contains(ReadRegularFile(dir.File("to-fifo"), 100, {true, false}).error, "FIFO"));
}

TEST(RegularFileTest, APrivateFileMayNotBeWrittenByOthers) {
  TempDir dir;
  const std::string file = dir.Write("Banvero.ini", "[Common]\n");
  struct Case {
    mode_t mode;
    bool accepted;
  };
  // What counts are the write bits of group and others: 0620 has the first, 0602 the second, 0666
  // both. Being readable by others, as in 0644, is accepted, and so is 0400, which nobody may
  // write.
  for (const Case c : {Case{0600, true}, Case{0644, true}, Case{0400, true}, Case{0620, false}, Case{0602, false},
                       Case{0666, false}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const std::string problem = RegularFileProblem(file, kOwnFileRules);
    EXPECT_EQ(problem.empty(), c.accepted) << problem;
    EXPECT_EQ(ReadRegularFile(file, 100, kOwnFileRules).ok, c.accepted);
    if (!c.accepted) {
      // The refusal carries the command that cures it, with the file's path, so the user can copy
      // it.
      EXPECT_TRUE(Contains(problem, "chmod go-w " + file)) << problem;
    }
    // Without the rule, the mode does not matter.
    EXPECT_TRUE(ReadRegularFile(file, 100, {}).ok);
  }
}

TEST(RegularFileTest, AFileOfAnotherUserIsNotTrusted) {
  TempDir dir;
  const std::string file = dir.Write("boards.json", "{}");
  const passwd* nobody = ::getpwnam("nobody");
  // Giving a file away needs root and an existing account of that name; without either the test is
  // skipped, not failed.
  if (nobody == nullptr || ::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
    GTEST_SKIP() << "cannot give a file to another user here (needs root)";
  ::chmod(file.c_str(), 0644);
  // Mode 0644 already meets the rule on write bits, so the owner alone can cause this refusal.
  const std::string problem = RegularFileProblem(file, kOwnFileRules);
  EXPECT_TRUE(Contains(problem, file + " belongs to another user")) << problem;
  EXPECT_FALSE(ReadRegularFile(file, 100, kOwnFileRules).ok);
  EXPECT_TRUE(ReadRegularFile(file, 100, {}).ok);
}

TEST(RegularFileTest, NothingIsWrittenOverWhatIsNoRegularFile) {
  TempDir dir;
  for (const Odd& odd : OddFiles(dir)) {
    SCOPED_TRACE(odd.path);
    struct stat before {};
    // Inode and mode are noted before the writes. Renaming a new file onto the name would change
    // the inode even if the name still existed, so a check for existence would not be enough.
    ASSERT_EQ(::lstat(odd.path.c_str(), &before), 0);
    const std::string problem = WriteTargetProblem(odd.path);
    EXPECT_TRUE(Contains(problem, odd.path) && Contains(problem, odd.kind)) << problem;
    // Where the target itself is the obstacle, the general message gives way to the exact reason.
    // For a path in a folder that does not exist, further down, the plain "cannot write" wording
    // remains.
    EXPECT_EQ(CannotWriteText(odd.path), problem);
    EXPECT_FALSE(WriteFileAtomically(odd.path, "x", 1));
    EXPECT_FALSE(WritePrivateFileAtomically(odd.path, "x", 1));
    struct stat after {};
    ASSERT_EQ(::lstat(odd.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
  // A link to a FIFO is refused as the FIFO; a regular file or a new name is fine.
  std::filesystem::create_symlink(dir.File("fifo"), dir.File("to-fifo"));
  EXPECT_FALSE(WriteFileAtomically(dir.File("to-fifo"), "x", 1));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));
  EXPECT_EQ(WriteTargetProblem(dir.File("new")), "");
  EXPECT_EQ(CannotWriteText(dir.File("no/such/file")), "cannot write " + dir.File("no/such/file"));
  EXPECT_TRUE(WriteFileAtomically(dir.Write("plain", "old"), "new", 3));
  EXPECT_EQ(ReadBytes(dir.File("plain")), "new");
}

TEST(RegularFileTest, APrivateFileIsWrittenForTheUserAloneAndNeverThroughALink) {
  TempDir dir;
  const std::string fresh = dir.File("fresh.ini");
  ASSERT_TRUE(WritePrivateFileAtomically(fresh, "a", 1));
  // A new private file gets read and write for its owner and nothing for others.
  EXPECT_EQ(ModeOf(fresh), 0600u);

  struct Case {
    mode_t before;
    mode_t after;
  };
  // An existing file keeps its mode except for the write bits of group and others: 0666 without
  // 022 is 0644, and 0622 becomes 0600. 0640 has none of them and stays.
  for (const Case c : {Case{0640, 0640}, Case{0600, 0600}, Case{0666, 0644}, Case{0622, 0600}}) {
    SCOPED_TRACE(c.before);
    const std::string file = dir.Write("kept.ini", "old");
    ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
    ASSERT_TRUE(WritePrivateFileAtomically(file, "new", 3));
    EXPECT_EQ(ModeOf(file), c.after);
    EXPECT_EQ(ReadBytes(file), "new");
  }

  const std::string target = dir.Write("notes.txt", "someone's text");
  const std::string link = dir.File("linked.ini");
  std::filesystem::create_symlink(target, link);
  // Both ends are checked after the refusal: writing through the link would change the target's
  // text, and replacing the name would turn the link into a plain file.
  EXPECT_FALSE(WritePrivateFileAtomically(link, "x", 1));
  EXPECT_EQ(ReadBytes(target), "someone's text");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
}  // namespace banvero
