#pragma once
// What a board held when, from the transfer log, and the decisions of
// rollbacks and overrides built on it. Pure: the caller reads the files and
// passes the clock in.
#include <ctime>
#include <string>
#include <vector>

#include "shell/FleetStatus.h"
#include "shell/TransferLog.h"

namespace banvero {

// One moment a board is known to have held a program.
struct THistoryEntry {
  std::string time;  // log time text
  std::time_t when = 0;
  std::string sha256;
  std::string file;
  std::string source;   // who sent or read it: "cli", "fleet", "editor"
  std::string command;  // "program", "read" or "check"
  std::string note;     // "rollback", "override", "expire" when the line says so
};

// The board's entries in the log's order: programs a board confirmed (or a
// read-back did), and successful reads and checks that named what it held.
// Lines of other boards, failed lines and lines without a readable time or hash are left out.
std::vector<THistoryEntry> BoardHistory(const std::vector<TTransferRecord>& records, const std::string& board);

// The last entry at or before `at`; false when nothing is known by then.
bool HeldAt(const std::vector<THistoryEntry>& history, std::time_t at, THistoryEntry& held);

// A local time written "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS", and nothing
// else: no offset, no spaces, no day the calendar does not have.
bool ParseLocalTime(const std::string& text, std::time_t& when);

// Whether an override may replace the board's current one, and the override to keep.
struct TOverrideDecision {
  bool allowed = false;
  TBoardOverride active;  // the one in the way, when refused
  TBoardOverride result;  // what to record, when allowed
};

// `wanted` (sha256, file, until, priority set) over `current` (none when
// null). A lower priority than an override still in force is refused; an
// equal or higher one replaces it and keeps its "previous" program, since the
// board is to go back to what it held before any override. Without one in
// force, the previous program is `heldSha`.
TOverrideDecision DecideOverride(const TBoardOverride* current, TBoardOverride wanted, const std::string& heldSha,
                                 std::time_t now);

// True when the override has reached its end.
bool OverrideEnded(const TBoardOverride& entry, std::time_t now);

}  // namespace banvero
