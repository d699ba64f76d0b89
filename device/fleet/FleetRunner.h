#pragma once
// Runs one job per board: boards on different ports at the same time (one
// worker per port, at most `maxWorkers` at once), boards on one port (a bus)
// one after another in list order, since a line carries one exchange at a time.
#include <functional>
#include <string>
#include <vector>

#include "device/fleet/BoardList.h"

namespace banvero::fleet {

struct TFleetResult {
  std::string board;
  std::string port;
  int address = 0;
  bool ok = false;
  std::string message;  // what happened, for the user
  long long bytes = 0;  // bytes of the program sent or read, or of the clock frames
  double seconds = 0;
};

using TFleetJob = std::function<TFleetResult(const TFleetBoard& board)>;
// Called once per board as soon as its result is known, one call at a time.
using TFleetReport = std::function<void(const TFleetResult& result)>;
// The line a board is reached by; boards with equal keys never run at once.
using TPortKey = std::function<std::string(const TFleetBoard& board)>;

inline constexpr int kDefaultFleetWorkers = 8;

// The results in the order of `boards`. A job that throws counts as a failed board.
std::vector<TFleetResult> RunFleet(const std::vector<TFleetBoard>& boards, const TFleetJob& job,
                                   const TFleetReport& report, int maxWorkers = kDefaultFleetWorkers,
                                   const TPortKey& portKey = {});

}  // namespace banvero::fleet
