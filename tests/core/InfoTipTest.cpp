/*
 * Checks the tip text built for a string file: a heading, the size in bytes and, where a library
 * marker is found, a line naming the library. Files are written to a temporary folder and their
 * paths handed to BuildInfoTip, so reading and wording are tested together.
 */
#include <gtest/gtest.h>

#include "core/InfoTip.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

TEST(InfoTip, TipLines) {
  TempDir dir;
  const std::string head = "Banvero string File\r\nFile Size: ";
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // The marker is an L followed by a library number, looked for from the end backwards. In x L 5 y
  // L the last L has no number after it, so L 5 counts; in L 3 0 5 the zero is met first and ends
  // the search.
  const Case cases[] = {
      {"library 3", Bytes({0, 10, 0, 0, 'L', 3}),
       head + "6 Bytes.\r\nDesigned for \"Library ModBus 1x12 via RS-232\"."},
      {"library 11", Bytes({'A', 'L', 0x0B}), head + "3 Bytes.\r\nDesigned for \"2x16 Library via RS-485\"."},
      {"library 12 unknown", Bytes({'A', 'L', 0x0C}), head + "3 Bytes.\r\nLibrary: Unknown."},
      {"zero before last byte", Bytes({'L', 3, 0, 5}), head + "4 Bytes."},
      {"last L before final byte", Bytes({'x', 'L', 5, 'y', 'L'}),
       head + "5 Bytes.\r\nDesigned for \"Double Tablo 1x16 Library via RS-232\"."},
      {"two bytes", Bytes({'L', 1}), head + "2 Bytes."},
      {"empty", std::string(), head + "0 Bytes."},
      {"no marker no zero", std::string("abcdef"), head + "6 Bytes."},
      {"final byte L ignored", std::string("abcL"), head + "4 Bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildInfoTip(dir.Write("f.$$$", c.bytes)), c.expected);
  }
}

TEST(InfoTip, LargeFilesAndMissingFiles) {
  TempDir dir;
  // 3996 filler bytes and 4 more make 4000, with the marker in the last two.
  std::string bytes(3996, 'A');
  bytes += Bytes({0, 0, 'L', 7});
  EXPECT_EQ(BuildInfoTip(dir.Write("big.$$$", bytes)),
            "Banvero string File\r\nFile Size: 4000 Bytes.\r\nDesigned for \"Double Tablo 2x32 Library via RS-232\".");
  // Far beyond one read block, the marker near the start.
  std::string huge = Bytes({'L', 2});
  huge += std::string(300000, 'B');
  EXPECT_EQ(BuildInfoTip(dir.Write("huge.$$$", huge)),
            "Banvero string File\r\nFile Size: 300002 Bytes.\r\nDesigned for \"2x8 Library via RS-232\".");
  EXPECT_EQ(BuildInfoTip(dir.File("missing.$$$")), "");
  EXPECT_EQ(BuildInfoTip(""), "");
  EXPECT_EQ(BuildInfoTip(dir.Path().string()), "") << "a folder is no file";
}
