#pragma once
// fleet scan: which device addresses answer on one line.
#include "CliCommon.h"

namespace banvero::cli {

// Adds "scan" to the fleet command.
void AddFleetScanCommand(CLI::App& fleet, Action& run);

}  // namespace banvero::cli
