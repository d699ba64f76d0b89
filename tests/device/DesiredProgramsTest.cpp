// The desired-state file of fleet reconcile: paths from the file's folder, a
// board's own entry over its groups', and every malformed input refused.
#include <gtest/gtest.h>

#include "device/fleet/DesiredPrograms.h"

namespace banvero::fleet {
namespace {

TFleetBoard Board(const std::string& name, std::vector<std::string> groups) {
  TFleetBoard board;
  board.name = name;
  board.groups = std::move(groups);
  return board;
}

// The expectation is non-fatal, so after a refused text the caller still gets `desired` as the
// parser left it. Relative paths in the text count from /srv/boards.
TDesiredPrograms Parse(const std::string& text) {
  TDesiredPrograms desired;
  std::string error;
  EXPECT_TRUE(ParseDesiredPrograms(text, "/srv/boards", "desired.json", desired, error)) << error;
  return desired;
}

// An empty result is still a success: it means no entry names a program for the board, while a
// conflict between groups fails the expectation.
std::string For(const TFleetBoard& board, const TDesiredPrograms& desired) {
  std::string program;
  std::string error;
  EXPECT_TRUE(DesiredProgramFor(board, desired, program, error)) << error;
  return program;
}

TEST(DesiredPrograms, ABoardsOwnEntryWinsAndPathsAreFromTheFilesFolder) {
  const TDesiredPrograms desired = Parse(
      R"({"groups": {"hall": "hall.$$$", "yard": "/abs/yard.$$$"}, "boards": {"H2": "../special/h2.$$$"}})");
  EXPECT_EQ(For(Board("H1", {"hall"}), desired), "/srv/boards/hall.$$$");
  // H2 is also in "hall", so without its own entry it would get /srv/boards/hall.$$$. The ".." is
  // folded away: /srv/boards plus ../special/h2.$$$ gives /srv/special/h2.$$$.
  EXPECT_EQ(For(Board("H2", {"hall"}), desired), "/srv/special/h2.$$$");
  EXPECT_EQ(For(Board("Y1", {"yard"}), desired), "/abs/yard.$$$");
  EXPECT_EQ(For(Board("X", {"other"}), desired), "") << "nothing names it";
}

TEST(DesiredPrograms, TwoGroupsNamingDifferentProgramsNeedTheBoardsOwnEntry) {
  const TDesiredPrograms desired = Parse(R"({"groups": {"hall": "a.$$$", "east": "b.$$$", "same": "a.$$$"}})");
  std::string program;
  std::string error;
  EXPECT_FALSE(DesiredProgramFor(Board("H1", {"hall", "east"}), desired, program, error));
  // The message names the groups in the board's own order, which here is not alphabetical.
  EXPECT_NE(error.find("\"hall\" and \"east\""), std::string::npos) << error;
  EXPECT_EQ(For(Board("H2", {"hall", "same"}), desired), "/srv/boards/a.$$$")
      << "the same program twice is no conflict";
}

TEST(DesiredPrograms, RefusesMalformedFiles) {
  // The texts run from wrong structure through bad values to oversized names, paths and files.
  for (const std::string& text : std::vector<std::string>{
           "", "[]", R"({"group": {}})", R"({"groups": []})", R"({"boards": {"B1": 3}})", R"({"boards": {"B1": ""}})",
        R"({"boards": {"": "a.$$$"}})", "{\"boards\": {\"" + std::string(201, 'n') + "\": \"a.$$$\"}}",
        "{\"boards\": {\"B1\": \"" + std::string(5000, 'p') + "\"}}", std::string(kMaxDesiredBytes + 1, ' ')}) {
    TDesiredPrograms desired;
    std::string error;
    // The cut at 60 characters keeps a failure readable, since the last text is longer than
    // `kMaxDesiredBytes`.
    EXPECT_FALSE(ParseDesiredPrograms(text, "/srv", "desired.json", desired, error)) << text.substr(0, 60);
    // Searching backwards from position 0 can match only at the start, so the error must begin
    // with the file's name.
    EXPECT_EQ(error.rfind("desired.json", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace banvero::fleet
