#pragma once
// Where the boards stand, as fleet status prints it and check and reconcile
// work it out again after their read-backs.
#include <string>
#include <vector>

#include "device/fleet/BoardList.h"
#include "shell/FleetStatus.h"

namespace banvero::cli {

// The rows of the boards from the transfer log and `status`; kExitDone, or
// the exit code after printing why the log cannot be read.
int FleetStatusRows(const std::vector<fleet::TFleetBoard>& boards, const TFleetStatusFile& status,
                    std::vector<TBoardStatus>& rows);

// Writes the rows as metrics to `file`, replacing it whole; kExitDone or the exit code after printing why.
int WriteFleetMetrics(const std::string& file, const std::vector<TBoardStatus>& rows);

}  // namespace banvero::cli
