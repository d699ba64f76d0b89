#pragma once
// A board list's "COMn" ports checked against the settings' "Ports" mapping
// and the ports present, before a run: a COM number that leads nowhere is a
// mistake in the list or the settings, not a failure of one board.
#include <string>
#include <vector>

#include "device/fleet/BoardList.h"

namespace banvero {
class TSettingsSource;
}

namespace banvero::fleet {

// False with "ORIGIN:LINE: board "NAME": ..." for the first board whose COM
// number maps to no port; device paths and network ports pass (only opening
// them tells whether they are there).
bool CheckBoardPorts(const std::vector<TFleetBoard>& boards, const TSettingsSource* settings,
                     const std::vector<std::string>& present, const std::string& origin, std::string& error);

}  // namespace banvero::fleet
