/*
 * Goes through the boards in list order and stops at the first whose COM number resolves to no
 * port, naming the board's own line in the list.
 */
#include "device/fleet/BoardPorts.h"

#include "device/lines/PortError.h"
#include "device/lines/PortList.h"

namespace banvero::fleet {

bool CheckBoardPorts(const std::vector<TFleetBoard>& boards, const TSettingsSource* settings,
                     const std::vector<std::string>& present, const std::string& origin, std::string& error) {
  for (const TFleetBoard& board : boards) {
    // Zero means the port text holds no COM number.
    if (ComNumberOf(board.port) == 0) continue;
    TPortError portError;
    if (!ResolvePortName(board.port, settings, present, portError).empty()) continue;
    error = origin + ":" + std::to_string(board.line) + ": board \"" + board.name + "\": " + portError.detail;
    return false;
  }
  return true;
}

}  // namespace banvero::fleet
