// banvero-cli preview as a user runs it: real files, real process.
#include <gtest/gtest.h>

#include <filesystem>

#include "GifReading.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"

namespace banvero::render::test {
namespace {

using banvero::test::Bytes;
using banvero::test::ProgramPath;
using banvero::test::ReadBytes;
using banvero::test::RunProgram;
using banvero::test::TempDir;

// Library 0 (1x12): "Fly to screen from right" HELLO, then the end marker and
// the library marker.
std::string HelloFile() {
  // The control bytes go through Bytes because a plain literal would be cut at its first zero.
  // 0x14 is command 20, and HELLO is padded to the 12 symbols of the board.
  return Bytes({0x00, 0x14}) + "HELLO       " + Bytes({0x00, 0x00, 0x4C, 0x00});
}

const std::string kStart = "2024-03-05 12:34:56";

TEST(CliPreview, WritesAGifOfTheRequestedLength) {
  TempDir dir;
  const std::string file = dir.Write("hello.$$$", HelloFile());
  const std::string gif = dir.File("hello.gif");
  const auto run = RunProgram(ProgramPath("banvero-cli"),
                              {"preview", file, "--gif", gif, "--seconds", "2", "--start", kStart});
  ASSERT_EQ(run.status, 0) << run.err;
  const GifSummary summary = ReadGif(gif);
  // Without --scale a dot is 4 pixels wide and high, which gives 384 by 32.
  EXPECT_EQ(summary.width, 96 * 4);
  EXPECT_EQ(summary.height, 8 * 4);
  // Two seconds are 200 hundredths. One pass lasts only 1.44 s, so the animation runs on into a
  // second pass to fill the requested time.
  EXPECT_EQ(summary.centiseconds, 200);
  EXPECT_TRUE(summary.loops);
}

TEST(CliPreview, WritesOnePassByDefaultAndTheSameBytesForTheSameStart) {
  TempDir dir;
  const std::string file = dir.Write("hello.$$$", HelloFile());
  const auto first = RunProgram(ProgramPath("banvero-cli"),
                                {"preview", file, "--gif", dir.File("a.gif"), "--start", kStart, "--scale", "2"});
  // The two runs differ only in the output file. The start time is fixed so that the clock of the
  // machine cannot change the result.
  const auto second = RunProgram(ProgramPath("banvero-cli"),
                                 {"preview", file, "--gif", dir.File("b.gif"), "--start", kStart, "--scale", "2"});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  // Fly in over 96 dots at 4 dots a frame (24 frames), then the 12-frame hold.
  EXPECT_EQ(ReadGif(dir.File("a.gif")).centiseconds, 36 * 4);
  EXPECT_EQ(ReadBytes(dir.File("a.gif")), ReadBytes(dir.File("b.gif")));
}

TEST(CliPreview, WritesPngFramesIntoAFolder) {
  TempDir dir;
  const std::string file = dir.Write("hello.$$$", HelloFile());
  const std::string folder = dir.File("frames");
  const auto run = RunProgram(ProgramPath("banvero-cli"),
                              {"preview", file, "--png", folder, "--seconds", "1", "--scale", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  // One second is 25 frames. Counting the entries also shows that nothing else was written there,
  // and numbering from 0 makes 24 the last.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 25);
  EXPECT_TRUE(std::filesystem::exists(folder + "/frame-00024.png"));
}

TEST(CliPreview, ReportsBadInputWithItsExitCode) {
  TempDir dir;
  const std::string good = dir.Write("hello.$$$", HelloFile());
  // The end marker is there but no library marker follows, so the file does not say which board it
  // is for.
  const std::string noMarker = dir.Write("plain.$$$", Bytes({0x00, 0x14}) + "HI" + Bytes({0x00, 0x00}));
  // Colour command 6 in a library 0 file: no command of that library.
  const std::string badByte = dir.Write("bad.$$$", Bytes({0x00, 0x06, 0x00, 0x00, 0x4C, 0x00}));
  const std::string gif = dir.File("out.gif");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Status 1 stands for a file that cannot be read or written, 2 for contents that cannot be
  // played, and 64 for wrong or missing arguments.
  const Case cases[] = {
      {{"preview", dir.File("missing.$$$"), "--gif", gif}, 1},
      {{"preview", noMarker, "--gif", gif}, 2},
      {{"preview", badByte, "--gif", gif}, 2},
      {{"preview", good}, 64},
      {{"preview", good, "--gif", gif, "--start", "yesterday"}, 64},
      {{"preview", good, "--gif", gif, "--seconds", "0"}, 64},
      {{"preview", good, "--gif", dir.File("no/such/folder/out.gif"), "--seconds", "1"}, 1},
  };
  for (const Case& c : cases) {
    const auto run = RunProgram(ProgramPath("banvero-cli"), c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1] << " " << run.err;
    // The message prefix is required for file and content errors; for status 64 just the exit code
    // is checked.
    if (c.status != 64) {
      EXPECT_NE(run.err.find("banvero-cli: "), std::string::npos) << run.err;
    }
  }
  // None of the failed runs may leave an output file behind. This has to be checked before the
  // last run, which succeeds and writes to the same path.
  EXPECT_FALSE(std::filesystem::exists(gif));
  // With --library a file without marker plays.
  EXPECT_EQ(RunProgram(ProgramPath("banvero-cli"), {"preview", noMarker, "--library", "0", "--gif", gif}).status, 0);
}

}  // namespace
}  // namespace banvero::render::test
