// Differences between the program a board should hold and the one it holds,
// named by command in the stored form both sides reach the board in.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ProgramDiff.h"
#include "core/StrokeArray.h"

namespace banvero {
namespace {

using Commands = std::vector<std::pair<int, std::string>>;

constexpr int kLibrary = 0;
constexpr int kRunning = 255;  // a running string: stored with no command byte of its own

void Fill(TStrokeArray& document, const Commands& commands) {
  document.SetLibrary(kLibrary);
  for (const auto& [code, text] : commands) document.Add(static_cast<std::uint8_t>(code), text);
}

std::vector<std::string> Differences(const Commands& expected, const Commands& held, std::size_t limit = 10) {
  TStrokeArray want;
  TStrokeArray have;
  Fill(want, expected);
  Fill(have, held);
  return ProgramDifferences(want, have, limit);
}

std::string Name(int code) {
  TStrokeArray document;
  document.SetLibrary(kLibrary);
  return "\"" + document.NameOfCode(code) + "\"";
}

struct DiffCase {
  const char* name;
  Commands expected;
  Commands held;
  std::vector<std::string> differences;
};

class ProgramDiffTable : public ::testing::TestWithParam<DiffCase> {};

TEST_P(ProgramDiffTable, NamesEachDifferenceByCommand) {
  const DiffCase& c = GetParam();
  EXPECT_EQ(Differences(c.expected, c.held), c.differences);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramDiffTable,
    ::testing::Values(
        DiffCase{"Same", {{20, "A"}, {kRunning, "GO"}}, {{20, "A"}, {kRunning, "GO"}}, {}},
        DiffCase{"Text", {{20, "A"}, {kRunning, "GO"}, {20, "C"}}, {{20, "A"}, {kRunning, "NO"}, {20, "C"}},
                 {"command 2: text differs"}},
        DiffCase{"Code", {{20, "A"}}, {{kRunning, "A"}},
                 {"command 1: the board has " + Name(kRunning) + " instead of " + Name(20)}},
        DiffCase{"Missing", {{20, "A"}, {20, "B"}, {20, "C"}}, {{20, "A"}},
                 {"command 2: missing on the board (2 commands fewer)"}},
        DiffCase{"Extra", {{20, "A"}}, {{20, "A"}, {20, "B"}}, {"command 2: the board has 1 command more"}},
        DiffCase{"EmptyBoard", {{20, "A"}}, {}, {"command 1: missing on the board (1 command fewer)"}},
        // Two running strings side by side reach the board as one: no difference.
        DiffCase{"JoinedOnStoring", {{kRunning, "AB"}, {kRunning, "CD"}}, {{kRunning, "ABCD"}}, {}}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

TEST(ProgramDiff, StopsAtTheLimit) {
  const Commands expected = {{20, "A"}, {20, "B"}, {20, "C"}, {20, "D"}};
  const Commands held = {{20, "W"}, {20, "X"}, {20, "Y"}, {20, "Z"}};
  EXPECT_EQ(Differences(expected, held, 2),
            (std::vector<std::string>{"command 1: text differs", "command 2: text differs"}));
}

}  // namespace
}  // namespace banvero
