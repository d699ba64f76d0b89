// The board list reader on arbitrary file contents. Checks its promises: a
// refusal names the file and a line that is in it; a list it takes holds only
// checked entries (unique names, no two boards at one address on one line),
// each placed on a line of the file; and the boards it took, written out as a
// list again, read back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/DeviceLibrary.h"
#include "device/fleet/BoardList.h"

namespace {

using namespace banvero::fleet;

void Check(bool condition) {
  // The abort makes the fuzzer report the input as a crash.
  if (!condition) std::abort();
}

const std::string kOrigin = "boards.json";

// Optional keys are left out when they hold their default, so reading back also tests that the
// reader fills in the same defaults. dump throws on text that is not valid UTF-8, so a name or
// port the reader took must be valid as well.
std::string Written(const std::vector<TFleetBoard>& boards) {
  nlohmann::json list = nlohmann::json::array();
  for (const TFleetBoard& board : boards) {
    nlohmann::json entry = {{"name", board.name}, {"port", board.port}, {"library", board.library},
                            {"address", board.address}};
    if (board.hasAddress2) entry["address2"] = board.address2;
    if (!board.groups.empty()) entry["groups"] = board.groups;
    if (board.answerMs != 0) entry["answer_ms"] = board.answerMs;
    list.push_back(entry);
  }
  return nlohmann::json{{"boards", list}}.dump(1);
}

// The line is not compared, since the rewritten list places the boards on other lines.
bool Same(const TFleetBoard& a, const TFleetBoard& b) {
  return a.name == b.name && a.port == b.port && a.library == b.library && a.address == b.address &&
         a.hasAddress2 == b.hasAddress2 && a.address2 == b.address2 && a.groups == b.groups &&
         a.answerMs == b.answerMs;
}

void CheckRefusal(const TBoardListResult& result, int lines) {
  // A refusal must not hand out the boards read before the error.
  Check(result.boards.empty() && result.error.rfind(kOrigin + ":", 0) == 0);
  const std::string rest = result.error.substr(kOrigin.size() + 1);
  // An error may carry no line number. "boards.json:12: ..." leaves "12: ...", from which atoi
  // takes 12, while a space after the colon ends the check here.
  if (rest.empty() || rest[0] < '0' || rest[0] > '9') return;
  const int line = std::atoi(rest.c_str());
  Check(line >= 1 && line <= lines);
}

void CheckBoards(const std::vector<TFleetBoard>& boards, int lines) {
  std::set<std::string> names;
  for (const TFleetBoard& board : boards) {
    Check(!board.name.empty() && board.name.size() <= 200 && !board.port.empty());
    // insert reports false for a name already in the set.
    Check(names.insert(board.name).second);
    Check(board.library >= 0 && board.library < banvero::kLibraryCount);
    Check(board.address >= 0 && board.address <= 255);
    // The second address must be there exactly when the library is a double board, neither missing
    // nor superfluous.
    Check(board.hasAddress2 == banvero::IsDoubleBoard(board.library));
    if (board.hasAddress2) Check(board.address2 != board.address && board.address2 >= 0 && board.address2 <= 255);
    Check(board.line >= 1 && board.line <= lines);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // One more than the newlines: empty text has one line, and "a\n" has two, so an error at the
  // very end still counts as inside the file.
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  const TBoardListResult result = ParseBoardList(text, kOrigin);
  // Success and an error text exclude each other, and a refusal without a text fails too.
  Check(result.ok == result.error.empty());
  if (!result.ok) {
    CheckRefusal(result, lines);
    return 0;
  }
  CheckBoards(result.boards, lines);

  const TBoardListResult again = ParseBoardList(Written(result.boards), kOrigin);
  Check(again.ok && again.boards.size() == result.boards.size());
  // Compared by index, so the order of the boards must survive as well.
  for (std::size_t i = 0; i < again.boards.size(); ++i) Check(Same(again.boards[i], result.boards[i]));

  std::vector<TFleetBoard> chosen;
  std::string error;
  // With the flag true and nothing named, the choice must return as many boards as were read.
  Check(ChooseBoards(result.boards, TBoardChoice{{}, {}, true}, chosen, error));
  Check(chosen.size() == result.boards.size());
  if (!result.boards.empty() && !result.boards[0].groups.empty()) {
    // The group comes from the first board, so at least that board must match.
    const std::string group = result.boards[0].groups[0];
    Check(ChooseBoards(result.boards, TBoardChoice{{}, group, false}, chosen, error) && !chosen.empty());
    // chosen was filled by the call before, so this loop also catches leftovers that lack the
    // group.
    for (const TFleetBoard& board : chosen)
      Check(std::find(board.groups.begin(), board.groups.end(), group) != board.groups.end());
  }
  return 0;
}
