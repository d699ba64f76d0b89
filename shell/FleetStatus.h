#pragma once
// Where each board of a list stands, worked out from the transfer log and the
// fleet's status file: what it holds as far as a confirmed transfer or a
// read-back says, what it should hold, how its last transfers went. Pure: the
// caller reads the files and passes the clock in.
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "shell/TransferLog.h"

namespace banvero {

// A program a board is to hold for a while instead of its own.
struct TBoardOverride {
  std::string sha256;
  std::string file;
  std::time_t until = 0;
  int priority = 0;      // a lower one is refused while this one is in force
  std::string previous;  // sha256 of what the board held before any override; "" when unknown
};

// The last check of a board as the status file keeps it.
struct TBoardCheckNote {
  std::string time;  // log time text
  std::string state;
  std::string sha256;  // what the board held at the check, when it was read
  std::vector<std::string> differences;
};

struct TFleetStatusFile {
  std::map<std::string, TBoardCheckNote> checks;      // by board name
  std::map<std::string, TBoardOverride> overrides;    // by board name
};

struct TStatusBoard {
  std::string name;
  bool readable = true;  // its library can be read back
};

struct TBoardStatus {
  std::string board;
  std::string sha256;    // what it holds as far as known; "" when unknown
  std::string expected;  // what it should hold: the active override, else the last program sent to it
  std::string state;     // "in_sync", "drifted", "unreachable", "unverifiable" or "unknown"
  std::string lastOk;    // log time texts; "" when none
  std::string lastFailure;
  int consecutiveFailures = 0;
  std::string overrideSha256;  // the active override, "" when none
  std::time_t overrideUntil = 0;
  std::vector<std::string> differences;  // drifted, from the last check that found it
};

// One row per board, in the boards' order. `records` in the log's order.
std::vector<TBoardStatus> ComputeFleetStatus(const std::vector<TStatusBoard>& boards,
                                             const std::vector<TTransferRecord>& records,
                                             const TFleetStatusFile& file, std::time_t now);

// True when the row needs someone's attention: drifted or unreachable.
bool IsFailing(const TBoardStatus& status);

}  // namespace banvero
