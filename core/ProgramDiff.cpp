/*
 * Brings both programs into their stored form and compares them row by row, wording each
 * difference for a person. Rows are matched by position alone, so one command inserted early can
 * make the rows after it differ too.
 */
#include "ProgramDiff.h"

#include <algorithm>

#include "StoredForm.h"

namespace banvero {

namespace {

// A code without a name is shown by its number, such as "code 17", instead of as empty quotes.
std::string Name(const TStrokeArray& document, std::uint8_t code) {
  const std::string name = document.NameOfCode(code);
  return name.empty() ? "code " + std::to_string(code) : "\"" + name + "\"";
}

// What differs between two commands at one row, or "" when nothing does.
std::string Difference(const TStrokeArray& document, const TStrokeCommand& expected, const TStrokeCommand& held) {
  // The code is judged first: with different codes the texts are not compared, so a row gives one
  // difference at most.
  if (expected.code != held.code)
    return "the board has " + Name(document, held.code) + " instead of " + Name(document, expected.code);
  if (expected.text != held.text) return "text differs";
  return {};
}

std::string Commands(std::size_t count) { return std::to_string(count) + (count == 1 ? " command" : " commands"); }

}  // namespace

std::vector<std::string> ProgramDifferences(const TStrokeArray& expected, const TStrokeArray& held,
                                            std::size_t limit) {
  const std::vector<TStrokeCommand> want = StoredFormOf(expected).commands;
  const std::vector<TStrokeCommand> have = StoredFormOf(held).commands;
  std::vector<std::string> differences;
  const std::size_t rows = std::max(want.size(), have.size());
  // A limit of 0 gives an empty list even when the programs differ.
  for (std::size_t row = 0; row < rows && differences.size() < limit; ++row) {
    const std::string where = "command " + std::to_string(row + 1) + ": ";
    // With 5 commands wanted and 3 held, row 3 reports "command 4: missing on the board (2
    // commands fewer)".
    if (row >= have.size()) {
      differences.push_back(where + "missing on the board (" + Commands(want.size() - have.size()) + " fewer)");
      break;  // every row after it is missing too
    }
    if (row >= want.size()) {
      differences.push_back(where + "the board has " + Commands(have.size() - want.size()) + " more");
      break;
    }
    if (const std::string what = Difference(expected, want[row], have[row]); !what.empty())
      differences.push_back(where + what);
  }
  return differences;
}

}  // namespace banvero
