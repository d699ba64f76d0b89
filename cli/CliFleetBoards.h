#pragma once
// The board list of the fleet commands and the boards chosen from it.
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "device/fleet/BoardList.h"

namespace banvero::cli {

// boards.json in the configuration folder; empty when there is no home.
std::string DefaultBoardsFile();

// The list at `boardsFile` (default: DefaultBoardsFile()) and the boards
// `choice` names, every board when it names none and `everyWhenNone`. Their
// COM numbers are checked against the settings file `ini`. kExitDone, or the
// exit code after printing why.
int LoadChosenBoards(const std::string& boardsFile, fleet::TBoardChoice choice, const std::string& ini,
                     bool everyWhenNone, std::vector<fleet::TFleetBoard>& chosen);

// --boards FILE and the choice of boards (--board, --group, --all, with
// `allText` as the help of --all), the choice as one group the caller may
// bound with require_option().
CLI::Option_group* AddBoardChoiceOptions(CLI::App& command, std::string& boardsFile, fleet::TBoardChoice& choice,
                                         const std::string& allText = "Every board of the list");

// --jobs: how many lines are served at the same time.
void AddJobsOption(CLI::App& command, int& jobs);

}  // namespace banvero::cli
