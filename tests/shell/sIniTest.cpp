/*
 * Checks TsIni, the reader and writer of the settings file, on real files in a temporary folder. A
 * test puts exact bytes on disk or names a missing file, opens a TsIni on that path, reads or
 * writes through it, and then compares the returned values or the bytes, inode and mode of the
 * file. The read tests fix how odd content is understood, and the write tests fix what may change
 * around the written key. Others pin down when the file must stay as it is: an unchanged value, a
 * refused name or value, too large a file, or one that another user could have placed. One test
 * forks two writers, and one needs root and is skipped without it.
 */
#include "shell/sIni.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace banvero {
namespace {

using namespace std::string_literals;
using test::ReadBytes;
using test::TempDir;

// Tells whether a file was replaced: TsIni puts a changed file in place under a new inode, so an
// equal number before and after means nothing was written. Gives 0 when stat fails.
ino_t InodeOf(const std::string& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The content is a std::string rather than a char pointer so that a case written with the s suffix
// can carry zero bytes.
struct ReadCase {
  std::string content;
  std::string section;
  std::string key;
  std::string expected;  // "<default>" when the default must come back
};

// Names match without regard to letter case, and spaces around names and values are dropped, but a
// matching pair of quotes is removed and keeps the spaces inside it. The first of two equal keys
// wins, yet a section that appears twice is searched on: with A=1 in the first [Common] and Lang=2
// in the second, Lang reads as 2. A header without its closing bracket still opens the section,
// and a value ends at a zero byte.
TEST(sIniTest, ReadsByTheProfileRules) {
  const ReadCase cases[] = {
      {"[Common]\nLang=1\n", "Common", "Lang", "1"},
      {"[common]\nLANG=1\n", "COMMON", "lang", "1"},
      {"  [ Common ]  \n   Lang   =   1   \n", "Common", "Lang", "1"},
      {"[Common]\r\nLastFolder=/home/op\r\n", "Common", "LastFolder", "/home/op"},
      {"[Common]\nName=\"  quoted  \"\n", "Common", "Name", "  quoted  "},
      {"[Common]\nName='single'\n", "Common", "Name", "single"},
      {"[Common]\nName=\"unbalanced'\n", "Common", "Name", "\"unbalanced'"},
      {"[Common]\nName=\"\n", "Common", "Name", "\""},
      {"[Common]\nName=a=b\n", "Common", "Name", "a=b"},
      {"[Common]\nName=\n", "Common", "Name", ""},
      {"[Common]\nLang=1", "Common", "Lang", "1"},
      {"[Common]\nLang=1\nLang=2\n", "Common", "Lang", "1"},
      {"[Common]\nA=1\n[Common]\nLang=2\n", "Common", "Lang", "2"},
      {"Lang=1\n", "Common", "Lang", "<default>"},
      {"[Other]\nLang=1\n", "Common", "Lang", "<default>"},
      {"[Common]\nLang\n", "Common", "Lang", "<default>"},
      {"[Common]\n;Lang=1\n", "Common", "Lang", "<default>"},
      {"[Common\nLang=3\n", "Common", "Lang", "3"},
      {"[Common]\nValue=a\0b\n"s, "Common", "Value", "a"},
      {"\x01\xff\xfe[\x80]\n\x00\x00\n[Common]\n\x7f=\x80\nLang=5\n"s, "Common", "Lang", "5"},
      {"", "Common", "Lang", "<default>"},
  };
  TempDir dir;
  for (const ReadCase& c : cases) {
    const TsIni ini(dir.Write("case.ini", c.content));
    // A real default of "dflt" keeps a missing key apart from a key with an empty value, which
    // must come back as "".
    const std::string expected = c.expected == "<default>" ? "dflt" : c.expected;
    EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), expected) << "file: " << c.content;
  }
}

TEST(sIniTest, ReadsBinaryContentWithEmbeddedZeros) {
  TempDir dir;
  // The lengths are given because a plain literal would end at its first zero. The second part has
  // 7 bytes for the Lang line, 3 zeros, 4 for the [x] line and the literal's own terminator, 15 in
  // all.
  const std::string content = std::string("[Common]\n", 9) + std::string("Lang=4\n\0\0\0[x]\n", 15);
  const TsIni ini(dir.Write("zero.ini", content));
  EXPECT_EQ(ini.ReadInteger("Common", "Lang", 0), 4);
  EXPECT_EQ(ini.ReadString("x", "y", "d"), "d");
}

TEST(sIniTest, MissingFileGivesDefaultsAndIsNotCreated) {
  TempDir dir;
  // Opening and reading must have no effect on the disk; only a write may create the file.
  const TsIni ini(dir.File("Banvero.ini"));
  EXPECT_EQ(ini.ReadString("Common", "LastFolder", "."), ".");
  EXPECT_EQ(ini.ReadInteger("Common", "FormWidth", 570), 570);
  EXPECT_FALSE(std::filesystem::exists(dir.File("Banvero.ini")));
}

TEST(sIniTest, ReadIntegerUsesTheDefaultForNonNumbers) {
  TempDir dir;
  // Both 0x and $ mark hexadecimal, so 1F gives 31. A bare 0x has no digits, and -2147483649 is
  // one below the smallest 32-bit integer, so both give the default 9 instead of a partial or
  // wrapped number. The quotes around G are removed first and the leading spaces are then skipped,
  // which gives 12.
  const TsIni ini(dir.Write("Banvero.ini",
                            "[Common]\nA=0x1F\nB=$1F\nC=0x\nD=abc\nE=\nF=-2147483649\nG=\"  12\"\nH=-7\n"));
  EXPECT_EQ(ini.ReadInteger("Common", "A", 9), 31);
  EXPECT_EQ(ini.ReadInteger("Common", "B", 9), 31);
  EXPECT_EQ(ini.ReadInteger("Common", "C", 9), 9);
  EXPECT_EQ(ini.ReadInteger("Common", "D", 9), 9);
  EXPECT_EQ(ini.ReadInteger("Common", "E", 9), 9);
  EXPECT_EQ(ini.ReadInteger("Common", "F", 9), 9);
  EXPECT_EQ(ini.ReadInteger("Common", "G", 9), 12);
  EXPECT_EQ(ini.ReadInteger("Common", "H", 9), -7);
}

// The limit applies to reading alone: 3000 characters are written, 2047 come back, and the file
// keeps all of them.
TEST(sIniTest, LongValuesAreCutAt2047Characters) {
  TempDir dir;
  const std::string longValue(3000, 'v');
  TsIni ini(dir.File("Banvero.ini"));
  ASSERT_TRUE(ini.WriteString("Common", "Long", longValue));
  EXPECT_EQ(ini.ReadString("Common", "Long", ""), std::string(2047, 'v'));
  // The whole value stays in the file.
  EXPECT_NE(ReadBytes(ini.FileName()).find(longValue), std::string::npos);
}

TEST(sIniTest, CutDoesNotSplitAUtf8Character) {
  TempDir dir;
  // 2046 ASCII bytes, then a two-byte character that would straddle the limit.
  const std::string value = std::string(2046, 'a') + "\xD0\xAF" + "tail";
  // A cut at 2047 bytes would keep the first byte of the two-byte character and leave invalid
  // UTF-8, so the result must stop one byte earlier, at 2046.
  TsIni ini(dir.Write("Banvero.ini", "[S]\nK=" + value + "\n"));
  EXPECT_EQ(ini.ReadString("S", "K", ""), std::string(2046, 'a'));
}

TEST(sIniTest, WritingCreatesFileSectionAndKey) {
  TempDir dir;
  TsIni ini(dir.File("Banvero.ini"));
  ASSERT_TRUE(ini.WriteString("Common", "LastFolder", "/home/operator/boards"));
  ASSERT_TRUE(ini.WriteInteger("Common", "Lang", 1));
  ASSERT_TRUE(ini.WriteInteger("Colors", "Grid", -16777211));
  // A new key goes to the end of its section, and a new section goes to the end of the file after
  // one empty line. The file itself starts without an empty line.
  EXPECT_EQ(ReadBytes(ini.FileName()),
            "[Common]\nLastFolder=/home/operator/boards\nLang=1\n\n[Colors]\nGrid=-16777211\n");
  EXPECT_EQ(ini.ReadInteger("Colors", "Grid", 0), -16777211);
}

TEST(sIniTest, UnchangedValueNeverTouchesTheFile) {
  TempDir dir;
  TsIni ini(dir.Write("Banvero.ini", "[Common]\nName=ABC\n"));
  const ino_t before = InodeOf(ini.FileName());
  ASSERT_TRUE(ini.WriteString("Common", "Name", "ABC"));
  // Section and key are found whatever their letter case, so this is the same value again and the
  // file must not be replaced.
  ASSERT_TRUE(ini.WriteString("COMMON", "name", "ABC"));
  EXPECT_EQ(InodeOf(ini.FileName()), before);
  // Letter case counts: "abc" over "ABC" is written.
  ASSERT_TRUE(ini.WriteString("Common", "Name", "abc"));
  EXPECT_NE(InodeOf(ini.FileName()), before);
  EXPECT_EQ(ReadBytes(ini.FileName()), "[Common]\nName=abc\n");
}

TEST(sIniTest, WriteKeepsEveryOtherLine) {
  TempDir dir;
  // The text mixes what a rewrite could easily lose: a comment, spaces around the equals sign, a
  // trailing remark, CRLF line ends, a foreign section and a last line with no line end.
  const std::string original =
      "; written by hand\r\n"
      "[Common]\r\n"
      "Lang = 0   ; trailing\r\n"
      "LastFolder=/srv\r\n"
      "\r\n"
      "[Plugin.Preview]\r\n"
      "Zoom=3\r\n"
      "\r\n"
      "[History]\r\n"
      "Item0=/a.$$$";
  TsIni ini(dir.Write("Banvero.ini", original));
  // The name is found in another letter case, and the spelling already in the file, LastFolder, is
  // the one that stays.
  ASSERT_TRUE(ini.WriteString("common", "lastfolder", "/home"));
  // The new key must land before the empty line that closes [Common], not after it, or it would
  // stand apart from its section.
  ASSERT_TRUE(ini.WriteString("Common", "FormWidth", "800"));
  // Item0 has no line end, so one has to be added before Item1; otherwise both would run together
  // on one line.
  ASSERT_TRUE(ini.WriteString("History", "Item1", "/b.$$$"));
  ASSERT_TRUE(ini.WriteString("Fonts", "GridFontName", "Courier New"));
  EXPECT_EQ(ReadBytes(ini.FileName()),
            "; written by hand\r\n"
            "[Common]\r\n"
            "Lang = 0   ; trailing\r\n"
            "LastFolder=/home\r\n"
            "FormWidth=800\r\n"
            "\r\n"
            "[Plugin.Preview]\r\n"
            "Zoom=3\r\n"
            "\r\n"
            "[History]\r\n"
            "Item0=/a.$$$\r\n"
            "Item1=/b.$$$\r\n"
            "\r\n"
            "[Fonts]\r\n"
            "GridFontName=Courier New\r\n");
}

// A write puts a new file in place of the old one, so the mode has to be carried over. 0640
// differs from the 0600 of a newly created file, which would show up here if it were not.
TEST(sIniTest, WriteKeepsTheFilePermissions) {
  TempDir dir;
  TsIni ini(dir.Write("Banvero.ini", "[Common]\nLang=0\n"));
  ::chmod(ini.FileName().c_str(), 0640);
  ASSERT_TRUE(ini.WriteInteger("Common", "Lang", 1));
  struct stat info {};
  ASSERT_EQ(::stat(ini.FileName().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Each refused text would read back as something else: a line break in a value starts a new line
// that could be a header, a zero byte ends the value, a bracket closes or opens a section, an
// equals sign splits the key, and a leading space is dropped on reading.
TEST(sIniTest, RefusesNamesAndValuesThatWouldBreakTheLayout) {
  TempDir dir;
  TsIni ini(dir.Write("Banvero.ini", "[Common]\nLang=0\n"));
  const std::string before = ReadBytes(ini.FileName());
  EXPECT_FALSE(ini.WriteString("Common", "LastFolder", "/x\n[Evil]\nKey=1"));
  EXPECT_FALSE(ini.WriteString("Common", "LastFolder", "/x\r"));
  // The length of 3 keeps the zero byte; without it the value would be just "a", which is
  // acceptable.
  EXPECT_FALSE(ini.WriteString("Common", "LastFolder", std::string("a\0b", 3)));
  EXPECT_FALSE(ini.WriteString("Com]mon", "Key", "1"));
  EXPECT_FALSE(ini.WriteString("Common", "Ke=y", "1"));
  EXPECT_FALSE(ini.WriteString("Common", "", "1"));
  EXPECT_FALSE(ini.WriteString("Common", "[Key", "1"));
  EXPECT_FALSE(ini.WriteString("Common", " Key", "1"));
  EXPECT_EQ(ReadBytes(ini.FileName()), before);
}

TEST(sIniTest, WriteFailsWhereTheFileCannotBeWritten) {
  TempDir dir;
  dir.Write("plain-file", "x");
  // The path uses a regular file as if it were a folder, so nothing can be created below it, even
  // by root.
  TsIni inside(dir.File("plain-file") + "/Banvero.ini");
  EXPECT_FALSE(inside.WriteInteger("Common", "Lang", 1));
  std::filesystem::create_directory(dir.File("Banvero.ini"));
  // Here the name itself is taken by a folder: writing reports failure and reading falls back to
  // the default.
  TsIni onFolder(dir.File("Banvero.ini"));
  EXPECT_FALSE(onFolder.WriteInteger("Common", "Lang", 1));
  EXPECT_EQ(onFolder.ReadInteger("Common", "Lang", 7), 7);
}

TEST(sIniTest, HostileFilesNeverCrash) {
  TempDir dir;
  std::string binary;
  // Since 7919 is odd, every run of 256 steps goes through all byte values once, starting 0, 239,
  // 222. The content is the same in each run, and the largest product, about 554 million, fits in
  // an int.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  const std::string hugeLine = "[Common]\nBig=" + std::string(3 * 1024 * 1024, 'x') + "\nLang=2";
  const std::string noSections = "Lang=1\nFormWidth=2\n";
  for (const std::string& content : {binary, hugeLine, noSections, std::string("\r\r\r\n\n[\n]\n=\n")}) {
    TsIni ini(dir.Write("Banvero.ini", content));
    (void)ini.ReadString("Common", "Big", "");
    (void)ini.ReadInteger("Common", "Lang", 0);
    // Whatever the content was, a write must succeed and be readable afterwards, even where
    // [Common] does not exist yet.
    ASSERT_TRUE(ini.WriteInteger("Common", "Written", 5));
    EXPECT_EQ(ini.ReadInteger("Common", "Written", 0), 5);
  }
  // A new object has to find the value in the file, which now holds the last content of the loop.
  TsIni last(dir.File("Banvero.ini"));
  EXPECT_EQ(last.ReadString("Common", "Written", ""), "5");
  TsIni huge(dir.Write("huge.ini", hugeLine));
  // Lang stands after a line of 3 MiB, so a long line must neither end the search nor be split
  // into several lines.
  EXPECT_EQ(huge.ReadInteger("Common", "Lang", 0), 2);
  EXPECT_EQ(huge.ReadString("Common", "Big", "").size(), kMaxSettingsValue);
}

TEST(sIniTest, TooLargeFileIsNeitherReadNorReplaced) {
  TempDir dir;
  // The 16 bytes in front of the filler push the file over the limit. Lang=1 lies at the very
  // start, so the default 0 shows that such a file is not read even in part.
  const std::string content = "[Common]\nLang=1\n" + std::string(kMaxSettingsFileBytes, ';');
  TsIni ini(dir.Write("Banvero.ini", content));
  EXPECT_EQ(ini.ReadInteger("Common", "Lang", 0), 0);
  EXPECT_FALSE(ini.WriteInteger("Common", "Lang", 2));
  EXPECT_EQ(std::filesystem::file_size(ini.FileName()), content.size());
}

// Each write rewrites the whole file, so two writers that read the same old state would each drop
// the other's key. All 80 keys must be there at the end, together with the lines that were there
// before.
TEST(sIniTest, TwoProcessesWritingAtOnceBothSurvive) {
  TempDir dir;
  const std::string file = dir.Write("Banvero.ini", "; shared\n[Common]\nLang=0\n");
  constexpr int kKeys = 40;
  std::vector<pid_t> children;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      TsIni ini(file);
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        // The write stands before the && so that it still runs after an earlier failure, while ok
        // keeps that failure for the exit status.
        ok = ini.WriteInteger("Writer" + std::to_string(writer), "Key" + std::to_string(i), i) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const TsIni ini(file);
  for (int writer = 0; writer < 2; ++writer) {
    for (int i = 0; i < kKeys; ++i) {
      // The default -1 is never written, as the values run from 0 to 39, so a lost key cannot pass
      // for a stored one.
      EXPECT_EQ(ini.ReadInteger("Writer" + std::to_string(writer), "Key" + std::to_string(i), -1), i);
    }
  }
  EXPECT_EQ(ini.ReadInteger("Common", "Lang", -1), 0);
  EXPECT_EQ(ReadBytes(file).rfind("; shared\n", 0), 0u);
}

TEST(sIniTest, ANewFileIsForTheUserAlone) {
  TempDir dir;
  TsIni ini(dir.File("Banvero.ini"));
  ASSERT_TRUE(ini.WriteInteger("Common", "Lang", 1));
  struct stat info {};
  ASSERT_EQ(::stat(ini.FileName().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ini.ReadInteger("Common", "Lang", -1), 1);
}

// What someone else could have put at the settings path: never read, never
// written, and said why with the fix.
TEST(sIniTest, ASettingsFileOthersCouldHavePlacedIsRefused) {
  TempDir dir;
  // The link leads to this file with valid settings: reading through it would give 1, and writing
  // through it would change the notes.
  const std::string notes = dir.Write("notes.txt", "[Common]\nLang=1\n");
  struct Case {
    const char* name;
    std::string file;
    const char* says;
  };
  const std::string writable = dir.Write("writable.ini", "[Common]\nLang=1\n");
  ::chmod(writable.c_str(), 0666);
  const std::string link = dir.File("link.ini");
  std::filesystem::create_symlink(notes, link);
  const std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const std::string folder = dir.File("folder.ini");
  std::filesystem::create_directory(folder);
  const Case cases[] = {
      {"open to others", writable, "chmod go-w"},
      {"a link", link, "symbolic link"},
      {"a FIFO", fifo, "FIFO"},
      {"a folder", folder, "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The status check follows the link, so the notes are compared through it as well. The FIFO
    // and the folder are left out, as there are no bytes to compare and opening a FIFO to read can
    // block.
    const std::string before = std::filesystem::is_regular_file(c.file) ? ReadBytes(c.file) : "";
    TsIni ini(c.file);
    const std::string problem = SettingsFileProblem(c.file);
    EXPECT_NE(problem.find(c.file), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    // Lang is 1 in the writable file and behind the link, so -1 proves that the content was not
    // used.
    EXPECT_EQ(ini.ReadInteger("Common", "Lang", -1), -1);
    EXPECT_FALSE(ini.WriteInteger("Common", "Lang", 2));
    if (!before.empty()) {
      EXPECT_EQ(ReadBytes(c.file), before);
    }
  }
  EXPECT_EQ(ReadBytes(notes), "[Common]\nLang=1\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  struct stat info {};
  ASSERT_EQ(::stat(writable.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u) << "left for its owner to fix, not silently changed";
  // A missing file is no problem, or the first start could never create its settings.
  EXPECT_EQ(SettingsFileProblem(dir.File("missing.ini")), "");
}

TEST(sIniTest, ASettingsFileOfAnotherUserIsRefused) {
  TempDir dir;
  const std::string file = dir.Write("Banvero.ini", "[Common]\nLang=1\n");
  const passwd* nobody = ::getpwnam("nobody");
  // Giving a file away normally needs root, so the test is skipped for an ordinary user or where
  // there is no such account.
  if (nobody == nullptr || ::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
    GTEST_SKIP() << "cannot give a file to another user here (needs root)";
  ::chmod(file.c_str(), 0644);
  TsIni ini(file);
  // The mode 0644 gives others no write access, so the owner is the one reason left to refuse.
  // Root could read and write this file, so the refusal comes from TsIni's own check and not from
  // the system.
  EXPECT_NE(SettingsFileProblem(file).find("belongs to another user"), std::string::npos);
  EXPECT_EQ(ini.ReadInteger("Common", "Lang", -1), -1);
  EXPECT_FALSE(ini.WriteInteger("Common", "Lang", 2));
}

}  // namespace
}  // namespace banvero
