/*
 * Repeats a board's attempt until it succeeds, its failure has no retry cause, the attempts run
 * out or the sleep is cut short. The sleep is passed in, and the one made here ends early on a
 * stop.
 */
#include "device/fleet/FleetRetry.h"

#include <algorithm>
#include <thread>

namespace banvero::fleet {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kStopCheck{50};

std::string AttemptsText(int attempts) {
  return "after " + std::to_string(attempts) + (attempts == 1 ? " attempt" : " attempts");
}

}  // namespace

TRetrySleep StoppableSleep(const TFleetStop* stop) {
  return [stop](std::chrono::milliseconds wait) {
    // Slept in slices of at most 50 ms so that a stop is noticed soon: 120 ms becomes about 50, 50
    // and 20.
    const auto until = Clock::now() + wait;
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
      if (stop != nullptr && stop->Requested()) return false;
      std::this_thread::sleep_for(std::min<Clock::duration>(kStopCheck, until - now));
    }
    // Catches a stop made during the last slice, or when the wait was zero.
    return stop == nullptr || !stop->Requested();
  };
}

TFleetResult RunWithRetries(const TFleetBoard& board, const TAttemptJob& attempt, const TRetryOptions& options,
                            const TRetrySleep& sleep, const TRetryReport& report) {
  // Two retries allow three attempts; a negative number allows one.
  const int allowed = 1 + std::clamp(options.retries, 0, kMaxRetries);
  const auto began = Clock::now();
  TAttemptOutcome outcome;
  int made = 0;
  while (true) {
    outcome = attempt(board);
    ++made;
    if (outcome.result.ok || outcome.cause == TRetryCause::None || made == allowed) break;
    const auto wait = RetryWait(options, made + 1);
    // The note refers to the result in place, so a receiver must copy what it keeps.
    if (report) report({outcome.result, made, allowed, outcome.cause, wait});
    if (!sleep(wait)) break;
  }
  TFleetResult result = std::move(outcome.result);
  result.attempts = made;
  result.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  if (allowed > 1) result.message += (result.message.empty() ? "" : "; ") + AttemptsText(made);
  return result;
}

}  // namespace banvero::fleet
