#pragma once
// The board list: the boards a user runs, each with its port, library and
// addresses, and the groups it belongs to. Loaded from a JSON file and checked
// field by field, so a mistake is reported with its line before anything is sent.
#include <string>
#include <vector>

namespace banvero::fleet {

struct TFleetBoard {
  std::string name;
  std::string port;  // COMn, a device path, tcp://host:port or rfc2217://host:port
  int library = 0;
  int address = 1;
  int address2 = 0;  // the second board of a double board; 0 when not given
  bool hasAddress2 = false;
  std::vector<std::string> groups;
  int answerMs = 0;  // "answer_ms": this board's answer delay; 0 when not given
  int line = 0;  // where the board's entry starts in the file
};

struct TBoardListResult {
  bool ok = false;
  std::vector<TFleetBoard> boards;
  std::string error;  // "FILE:LINE: what is wrong", empty when ok
};

// Longest board list file read; a list of thousands of boards stays far below.
inline constexpr std::size_t kMaxBoardListBytes = 4 * 1024 * 1024;

// Parses and checks the text of a board list; `origin` names it in errors.
TBoardListResult ParseBoardList(const std::string& text, const std::string& origin);
TBoardListResult LoadBoardList(const std::string& file);

// Which boards a command reaches: the named ones, a group's, or all.
struct TBoardChoice {
  std::vector<std::string> names;
  std::string group;
  bool all = false;
};

// The chosen boards in list order; false with a reason when a name or group is unknown.
bool ChooseBoards(const std::vector<TFleetBoard>& boards, const TBoardChoice& choice,
                  std::vector<TFleetBoard>& chosen, std::string& error);

}  // namespace banvero::fleet
