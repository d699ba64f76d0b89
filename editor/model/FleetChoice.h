// The board list as the "Program Boards…" window shows it: which boards are
// ticked, ticking a whole group, and each board's result as it comes in.
#pragma once
#include <string>
#include <vector>

#include "device/fleet/BoardList.h"
#include "device/fleet/FleetRunner.h"

namespace banvero {

struct TFleetRow {
  fleet::TFleetBoard board;
  bool checked = false;
  enum class TState { Idle, Waiting, Done, Failed } state = TState::Idle;
  std::string result;  // what the window shows in the result column
};

class TFleetChoice {
 public:
  // Reads the board list; false with the reason (already a line for the user) on failure.
  bool Load(const std::string& file, std::string& error);

  const std::vector<TFleetRow>& Rows() const { return rows_; }
  // Every group named in the list, sorted, each once.
  std::vector<std::string> Groups() const;

  void Check(std::size_t row, bool checked);
  void CheckGroup(const std::string& group);  // ticks the group's boards, leaves the others as they are
  void CheckAll(bool checked);

  // The ticked boards, in list order; their rows become "waiting".
  std::vector<fleet::TFleetBoard> Start();
  // Puts a board's result into its row; the row's index, or -1 when no row has that board.
  int Finish(const fleet::TFleetResult& result);
  // "Every board succeeded." or "2 of 5 boards failed.", translated.
  std::string Summary() const;

 private:
  std::vector<TFleetRow> rows_;
};

// boards.json in the per-user configuration folder.
std::string DefaultBoardListPath();

// A result as the row shows it: "Done (22 bytes, 0.3 s)" or "Failed: <reason>", translated.
std::string FleetResultText(const fleet::TFleetResult& result);

}  // namespace banvero
