#pragma once
// Shared pieces of the renderer tests: players with a fixed clock and golden
// dot patterns kept as text files in tests/render/data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/render/BoardPlayer.h"

namespace banvero::render::test {

inline const TClockTime kTestClock{2024, 3, 5, 12, 34, 56};

inline TBoardPlayer Play(int library, const std::vector<TBoardCommand>& commands) {
  static const TFontStream font;
  return TBoardPlayer(library, commands, font, kTestClock);
}

// The frame of the player at which the command with that index starts.
inline long long FirstFrameOf(const TBoardPlayer& player, int command) {
  for (long long f = 0; f < player.FrameCount(); ++f)
    if (player.CommandAt(f) == command) return f;
  return -1;
}

// A golden file holds comment lines starting with '#' and one text line per
// dot row ('.' unlit, 'R' red, 'G' green, 'Y' yellow). With
// BANVERO_UPDATE_GOLDEN=1 a missing or differing file is (re)written.
inline std::string GoldenPath(const std::string& name) { return std::string(BANVERO_TEST_DATA) + "/" + name + ".txt"; }

inline std::string ReadGolden(const std::string& name) {
  std::ifstream in(GoldenPath(name));
  std::string line, dots;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') dots += line + "\n";
  return dots;
}

inline void ExpectGolden(const std::string& name, const std::string& description, const TDotMatrix& frame) {
  const std::string actual = frame.ToText();
  const std::string expected = ReadGolden(name);
  if (expected != actual && std::getenv("BANVERO_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(GoldenPath(name)) << "# " << description << "\n" << actual;
    return;
  }
  EXPECT_EQ(expected, actual) << "golden pattern " << GoldenPath(name) << " (" << description << ")";
}

}  // namespace banvero::render::test
