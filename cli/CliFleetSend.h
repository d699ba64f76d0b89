#pragma once
// Sending programs to boards of the board list through the fleet runner:
// line locks, --verify, --retries, a result per board and a log line each.
// fleet program sends one file to every board; rollback, override and expire
// send each board its own program from the store.
#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <vector>

#include "CliRetry.h"
#include "CliTransfer.h"
#include "device/fleet/BoardList.h"
#include "device/fleet/FleetProgram.h"
#include "device/fleet/FleetRunner.h"

namespace banvero::cli {

struct FleetSendOptions {
  std::string boardsFile;
  fleet::TBoardChoice choice;
  std::string ini;
  bool json = false;
  int jobs = 0;  // one worker per line
  int waitSeconds = kDefaultLineWaitSeconds;
  bool verify = false;  // read back and compare
  RetryCliOptions retry;
};

// --boards, --json, --board/--group/--all (one required), --ini, --jobs, --wait, --retries.
void AddFleetSendOptions(CLI::App& command, FleetSendOptions& options);
// --verify as fleet program has it.
void AddVerifyOption(CLI::App& command, FleetSendOptions& options);

// The chosen boards of the list (one of --board/--group/--all), or the exit code after printing why.
int LoadSendBoards(const FleetSendOptions& options, std::vector<fleet::TFleetBoard>& boards);

// By board name, the program that board gets; every board of `boards` has one.
using FleetPrograms = std::map<std::string, const fleet::TFleetProgram*>;

// Sends each board its program, prints a result each (or one JSON document)
// and logs each as a fleet program line with `note`. `results` (when given)
// gets the results in the boards' order. The exit code of the run.
int SendFleetPrograms(const FleetSendOptions& options, const std::vector<fleet::TFleetBoard>& boards,
                      const FleetPrograms& programs, const std::string& note,
                      std::vector<fleet::TFleetResult>* results = nullptr);

}  // namespace banvero::cli
