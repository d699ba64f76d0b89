#pragma once
// fleet program --plan: the predicted wire time of every board and line and
// the predicted end, printed instead of sending, with how earlier predictions
// compared with the durations the transfer log holds.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/fleet/BoardList.h"
#include "device/fleet/FleetProgram.h"

namespace banvero {
class TSettingsSource;
}

namespace banvero::cli {

struct FleetPlanRequest {
  const std::vector<fleet::TFleetBoard>* boards = nullptr;
  const fleet::TFleetProgram* program = nullptr;
  const TSettingsSource* settings = nullptr;
  std::function<std::string(const fleet::TFleetBoard&)> lineKey;
  int jobs = 0;
  bool json = false;
  std::string logPath;  // the transfer log to compare with
};

// Prints the plan; returns the exit code.
int PrintFleetPlan(const FleetPlanRequest& request);

// Each board's predicted seconds by name, for the log lines of a real run; boards that cannot be predicted are left out.
std::map<std::string, double> PredictedSeconds(const std::vector<fleet::TFleetBoard>& boards,
                                               const fleet::TFleetProgram& program, const TSettingsSource* settings);

}  // namespace banvero::cli
