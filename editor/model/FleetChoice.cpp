/*
 * Keeps the list of boards with a check mark, a state and a result text for each, and follows one
 * run over the checked ones. Load fills the rows, the Check methods mark them, and Start returns
 * the chosen boards and sets them waiting. Finish then enters each result in its row, and Summary
 * counts what the rows hold.
 */
#include "editor/model/FleetChoice.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/Translation.h"
#include "editor/model/TransferReport.h"
#include "shell/UserFolders.h"

namespace banvero {

// A failed load leaves the earlier rows in place; a successful one replaces them, check marks
// included.
bool TFleetChoice::Load(const std::string& file, std::string& error) {
  const fleet::TBoardListResult list = fleet::LoadBoardList(file);
  if (!list.ok) {
    error = list.error;
    return false;
  }
  rows_.clear();
  for (const fleet::TFleetBoard& board : list.boards) rows_.push_back({board, false, TFleetRow::TState::Idle, {}});
  return true;
}

// The set sorts the names and drops those shared by several boards.
std::vector<std::string> TFleetChoice::Groups() const {
  std::set<std::string> groups;
  for (const TFleetRow& row : rows_) groups.insert(row.board.groups.begin(), row.board.groups.end());
  return {groups.begin(), groups.end()};
}

void TFleetChoice::Check(std::size_t row, bool checked) {
  if (row < rows_.size()) rows_[row].checked = checked;
}

void TFleetChoice::CheckGroup(const std::string& group) {
  for (TFleetRow& row : rows_) {
    if (std::find(row.board.groups.begin(), row.board.groups.end(), group) != row.board.groups.end())
      row.checked = true;
  }
}

void TFleetChoice::CheckAll(bool checked) {
  for (TFleetRow& row : rows_) row.checked = checked;
}

// Unchecked rows go back to Idle and lose their old result, so Summary does not count an earlier
// run.
std::vector<fleet::TFleetBoard> TFleetChoice::Start() {
  std::vector<fleet::TFleetBoard> chosen;
  for (TFleetRow& row : rows_) {
    row.state = row.checked ? TFleetRow::TState::Waiting : TFleetRow::TState::Idle;
    row.result = row.checked ? Tr("Waiting") : std::string();
    if (row.checked) chosen.push_back(row.board);
  }
  return chosen;
}

// The first row with the board's name takes the result; its index is returned, or -1 when no row
// matches.
int TFleetChoice::Finish(const fleet::TFleetResult& result) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].board.name != result.board) continue;
    rows_[i].state = result.ok ? TFleetRow::TState::Done : TFleetRow::TState::Failed;
    rows_[i].result = FleetResultText(result);
    return static_cast<int>(i);
  }
  return -1;
}

// Waiting rows are in neither count: with five chosen, three finished and one of those failed, the
// text says 1 of 3.
std::string TFleetChoice::Summary() const {
  int finished = 0;
  int failed = 0;
  for (const TFleetRow& row : rows_) {
    if (row.state == TFleetRow::TState::Done || row.state == TFleetRow::TState::Failed) ++finished;
    if (row.state == TFleetRow::TState::Failed) ++failed;
  }
  if (failed == 0) return Tr("Every board succeeded.");
  return FillPlaceholders(Tr("%1 of %2 boards failed."), {std::to_string(failed), std::to_string(finished)});
}

std::string DefaultBoardListPath() {
  const std::string folder = ConfigFolder();
  // An empty folder gives an empty path, not a bare "boards.json" in the working directory.
  return folder.empty() ? folder : folder + "boards.json";
}

std::string FleetResultText(const fleet::TFleetResult& result) {
  if (!result.ok) return Tr("Failed:") + " " + result.message;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", result.seconds);
  return FillPlaceholders(Tr("Done (%1 bytes, %2 s)"), {std::to_string(result.bytes), seconds});
}

}  // namespace banvero
