#pragma once
// One JSON line per board event, as the simulator writes them.
#include <string>

#include "BoardTypes.h"

namespace banvero::board {

std::string EventJsonLine(const TBoardEvent& event);

}  // namespace banvero::board
