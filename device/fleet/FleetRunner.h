#pragma once
// Runs one job per board: boards on different ports at the same time (one
// worker per port unless fewer are asked for), boards on one port (a bus)
// one after another in list order, since a line carries one exchange at a time.
#include <functional>
#include <string>
#include <vector>

#include "device/fleet/BoardList.h"
#include "device/fleet/FleetStop.h"

namespace banvero::fleet {

struct TFleetResult {
  std::string board;
  std::string port;
  int address = 0;
  bool ok = false;
  std::string message;  // what happened, for the user
  long long bytes = 0;  // bytes of the program sent or read, or of the clock frames
  std::string confirmed = "none";  // what confirms the verdict: "board", "read-back" or "none"
  double seconds = 0;
  int attempts = 1;  // transfers made for this board (more than one when failures were repeated)
};

using TFleetJob = std::function<TFleetResult(const TFleetBoard& board)>;
// Called once per board as soon as its result is known, one call at a time.
using TFleetReport = std::function<void(const TFleetResult& result)>;
// The line a board is reached by; boards with equal keys never run at once.
using TPortKey = std::function<std::string(const TFleetBoard& board)>;

// Most lines served at once: each worker is a thread holding a port open.
inline constexpr int kMaxFleetWorkers = 64;

// Workers for a run over `lines` distinct lines: `requested` when it is
// positive, else one per line; never more than the lines nor kMaxFleetWorkers, at least 1.
int FleetWorkerCount(std::size_t lines, int requested);

// The message of a board that a stop kept from starting.
inline constexpr const char* kInterruptedMessage = "interrupted";

// The results in the order of `boards`. A job that throws counts as a failed
// board. After `stop` is requested no board starts: each left gets a failed
// result saying "interrupted", reported as any other.
std::vector<TFleetResult> RunFleet(const std::vector<TFleetBoard>& boards, const TFleetJob& job,
                                   const TFleetReport& report, int maxWorkers = 0,
                                   const TPortKey& portKey = {}, const TFleetStop* stop = nullptr);

}  // namespace banvero::fleet
