#pragma once
// A board's transfer made again after failures that are safe to repeat, with
// a growing wait in between, each failed attempt told to the caller.
#include <chrono>
#include <functional>

#include "device/fleet/BoardList.h"
#include "device/fleet/FleetRunner.h"
#include "device/fleet/FleetStop.h"
#include "device/fleet/RetryPolicy.h"

namespace banvero::fleet {

struct TAttemptOutcome {
  TFleetResult result;
  TRetryCause cause = TRetryCause::None;  // why this failure may be repeated; None: it stands
};

using TAttemptJob = std::function<TAttemptOutcome(const TFleetBoard& board)>;

// A failed attempt about to be repeated: its result, its number (1 for the
// first), the attempts allowed in all, why it is repeated and the wait before the next.
struct TRetryNote {
  const TFleetResult& failed;
  int attempt = 1;
  int allowed = 1;
  TRetryCause cause = TRetryCause::None;
  std::chrono::milliseconds wait{0};
};
using TRetryReport = std::function<void(const TRetryNote& note)>;

// Waits, or returns false at once when the run is being stopped.
using TRetrySleep = std::function<bool(std::chrono::milliseconds wait)>;

// A sleep that checks `stop` (may be null) every few milliseconds.
TRetrySleep StoppableSleep(const TFleetStop* stop);

// Runs `attempt` until it succeeds, fails in a way not safe to repeat, or
// options.retries repeats are used up. The result is the last attempt's, with
// `attempts` set and its time counted from the first attempt's start; when
// repeats were allowed its message ends in "after N attempts".
TFleetResult RunWithRetries(const TFleetBoard& board, const TAttemptJob& attempt, const TRetryOptions& options,
                            const TRetrySleep& sleep, const TRetryReport& report = {});

}  // namespace banvero::fleet
