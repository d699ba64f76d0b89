#pragma once
// A group program's wire time predicted board by board, from the bytes each
// board would get and the line settings the transfer would use.
#include <string>

#include "device/fleet/BoardList.h"
#include "device/fleet/FleetProgram.h"

namespace banvero {
class TSettingsSource;
}

namespace banvero::fleet {

struct TBoardPrediction {
  bool ok = false;
  std::string error;    // why the board would not be sent the program
  long long bytes = 0;  // on the line, both directions
  int baud = 0;
  double seconds = 0;
};

TBoardPrediction PredictProgram(const TFleetBoard& board, const TFleetProgram& program,
                                const TSettingsSource* settings);

}  // namespace banvero::fleet
