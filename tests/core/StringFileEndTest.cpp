/*
 * Checks how the end of a string file is judged, to tell a complete file from one cut short. Bytes
 * are classified first, and the class then selects the message for the user.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringFileEnd.h"

namespace banvero {
namespace {

TEST(StringFileEnd, OnlyAStreamClosedByItsEndMarkerIsWhole) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    TStringFileEnd end;
  };
  // Two zeros close the stream. L and a library number may follow: leaving both out is accepted,
  // but L without its number is a cut marker. A single zero starts a command, so A 0 9 has no end.
  const Case cases[] = {
      {"saved file", {0x00, 0x14, 'H', 'I', 0x00, 0x09, 0x00, 0x00, 0x4C, 0x00}, TStringFileEnd::Whole},
      {"stream without library marker", {'A', 'B', 0x00, 0x00}, TStringFileEnd::Whole},
      {"empty document", {0x00, 0x00, 0x4C, 0x0C}, TStringFileEnd::Whole},
      {"command with no text before the end", {0x00, 0x05, 0x00, 0x00, 0x4C, 0x01}, TStringFileEnd::Whole},
      {"empty", {}, TStringFileEnd::Empty},
      {"cut inside a text", {0x00, 0x14, 'H', 'I'}, TStringFileEnd::NoEndMarker},
      {"cut after a command byte", {'A', 0x00, 0x09}, TStringFileEnd::NoEndMarker},
      {"cut inside the end marker", {'A', 'B', 0x00}, TStringFileEnd::NoEndMarker},
      {"cut inside the library marker", {'A', 0x00, 0x00, 0x4C}, TStringFileEnd::CutLibraryMarker},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringFileEndOf(c.bytes.data(), c.bytes.size()), c.end) << c.name;
    const std::string text = TruncatedFileText("p.$$$", c.end);
    // An empty file gets a message too; only Whole yields none.
    EXPECT_EQ(text.empty(), c.end == TStringFileEnd::Whole) << c.name << ": " << text;
  }
}

}  // namespace
}  // namespace banvero
