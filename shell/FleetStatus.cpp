#include "shell/FleetStatus.h"

namespace banvero {

namespace {

// What the log says of one board, line by line.
struct TBoardHistory {
  bool any = false;
  bool lastFailed = false;
  std::string held;  // confirmed by the board's answer or a read-back
  std::string sent;  // the last program that went through
  std::string lastOk;
  std::string lastFailure;
  int failures = 0;
  std::string lastCheckTime;
};

bool Counts(const std::string& command) {
  return command == "program" || command == "settime" || command == "read" || command == "check";
}

void Apply(const TTransferRecord& record, TBoardHistory& history) {
  history.any = true;
  history.lastFailed = !record.ok;
  if (record.ok) {
    history.lastOk = record.time;
    history.failures = 0;
  } else {
    history.lastFailure = record.time;
    ++history.failures;
  }
  if (record.command == "check" && record.ok) {
    history.held = record.sha256;
    history.lastCheckTime = record.time;
  }
  if (record.command != "program") return;
  if (!record.ok) {
    // Bytes on the line may have changed the board; none left it as it was.
    if (record.bytes != 0) history.held.clear();
    return;
  }
  history.sent = record.sha256;
  const bool confirmed = record.confirmed == "board" || record.confirmed == "read-back";
  history.held = confirmed ? record.sha256 : std::string();
}

std::string State(const TStatusBoard& board, const TBoardHistory& history, const std::string& expected) {
  if (!history.any) return "unknown";
  if (history.lastFailed) return "unreachable";
  if (expected.empty()) return "unknown";
  if (!history.held.empty()) return history.held == expected ? "in_sync" : "drifted";
  // Sent where no answer confirms it: a read-back could tell, a board that cannot be read never will.
  return board.readable ? "unknown" : "unverifiable";
}

}  // namespace

std::vector<TBoardStatus> ComputeFleetStatus(const std::vector<TStatusBoard>& boards,
                                             const std::vector<TTransferRecord>& records,
                                             const TFleetStatusFile& file, std::time_t now) {
  std::map<std::string, TBoardHistory> histories;
  for (const TStatusBoard& board : boards) histories[board.name];
  for (const TTransferRecord& record : records) {
    const auto found = histories.find(record.board);
    if (found != histories.end() && Counts(record.command)) Apply(record, found->second);
  }
  std::vector<TBoardStatus> rows;
  for (const TStatusBoard& board : boards) {
    const TBoardHistory& history = histories[board.name];
    TBoardStatus row;
    row.board = board.name;
    row.sha256 = history.held;
    row.expected = history.sent;
    const auto found = file.overrides.find(board.name);
    if (found != file.overrides.end() && found->second.until > now) {
      row.overrideSha256 = found->second.sha256;
      row.overrideUntil = found->second.until;
      row.expected = found->second.sha256;
    }
    row.state = State(board, history, row.expected);
    row.lastOk = history.lastOk;
    row.lastFailure = history.lastFailure;
    row.consecutiveFailures = history.failures;
    // The differences the last check named, while nothing newer has been learnt of the board.
    if (const auto note = file.checks.find(board.name); note != file.checks.end() && row.state == "drifted" &&
                                                         note->second.time == history.lastCheckTime &&
                                                         note->second.sha256 == row.sha256) {
      row.differences = note->second.differences;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool IsFailing(const TBoardStatus& status) { return status.state == "drifted" || status.state == "unreachable"; }

}  // namespace banvero
