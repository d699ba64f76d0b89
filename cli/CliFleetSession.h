#pragma once
// What fleet check and reconcile share: the board choice and line options,
// the settings and the stop of a run, the read-backs with the log lines and
// status notes they leave, and the repairs.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "CliTransfer.h"
#include "device/fleet/BoardList.h"
#include "device/fleet/FleetCheck.h"
#include "device/fleet/FleetProgram.h"
#include "device/fleet/FleetRunner.h"
#include "device/fleet/FleetStop.h"
#include "device/fleet/FleetTransfer.h"
#include "shell/FleetStatus.h"
#include "shell/sIni.h"

namespace banvero::cli {

struct FleetRunOptions {
  std::string boardsFile;
  fleet::TBoardChoice choice;
  std::string ini;
  bool json = false;
  int jobs = 0;
  int waitSeconds = kDefaultLineWaitSeconds;
};

// --boards, --board/--group/--all (none: every board), --ini, --jobs, --wait, --json.
void AddFleetRunOptions(CLI::App& command, FleetRunOptions& options);

// A board the run reads back, with what it should hold (none when unknown).
struct FleetCheckItem {
  fleet::TFleetBoard board;
  const fleet::TFleetProgram* expected = nullptr;
  std::string expectedSha;
};

class FleetSession {
 public:
  explicit FleetSession(const FleetRunOptions& options);

  // Reads back every board and compares; each read leaves a "check" line in
  // the transfer log, and its finding a note in `status`.
  std::vector<fleet::TBoardCheck> Check(const std::vector<FleetCheckItem>& items, TFleetStatusFile& status);

  // Sends each board its program and reads it back; each leaves a "program" line.
  std::vector<fleet::TFleetResult> Repair(const std::vector<FleetCheckItem>& items);

  // The exit code of a run a signal stopped, or kExitDone.
  int Interrupted() const;

 private:
  template <typename Job>
  std::vector<fleet::TFleetResult> Run(const std::vector<FleetCheckItem>& items, const Job& job,
                                       const fleet::TFleetReport& report);

  const FleetRunOptions& options_;
  TsIni settings_;
  std::unique_ptr<fleet::TFleetStop> stop_;
  fleet::TFleetRequest request_;
};

// The fleet's status file, or the exit code after printing why it cannot be read.
int ReadStatusOrFail(TFleetStatusFile& status);

}  // namespace banvero::cli
