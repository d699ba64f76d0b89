#pragma once
// The board list of the fleet commands and the boards chosen from it.
#include <string>
#include <vector>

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

}  // namespace banvero::cli
