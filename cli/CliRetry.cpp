/*
 * Turns --retries and --retry-wait into the fleet code's retry settings and builds the callback
 * that reports each failed attempt. The options struct is filled while the command line is parsed,
 * so FleetRetryOptions has to run after that. The callback writes the stderr line first and then
 * the log line, both under one lock.
 */
#include "CliRetry.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "CliCommon.h"
#include "core/FillIn.h"

namespace banvero::cli {

namespace {
constexpr double kLongestFirstWait = 3600;

std::string SecondsText(std::chrono::milliseconds wait) {
  char text[32];
  // Three significant digits without trailing zeros: 2000 ms gives "2 s" and 1500 ms gives "1.5
  // s".
  std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(wait.count()) / 1000);
  return text;
}
}  // namespace

void AddRetryOptions(CLI::App& command, RetryCliOptions& options) {
  command
      .add_option("--retries", options.retries,
                  "Repeat a board's transfer up to N times after a failure that is safe to repeat (no answer, line "
                  "busy, connection refused or timed out)")
      ->check(CLI::Range(0, fleet::kMaxRetries));
  command.add_option("--retry-wait", options.waitSeconds, "Seconds before the first repeat; each later wait doubles (default 2)")
      ->check(CLI::Range(0.0, kLongestFirstWait));
}

fleet::TRetryOptions FleetRetryOptions(const RetryCliOptions& options) {
  fleet::TRetryOptions retry;
  retry.retries = options.retries;
  retry.wait = std::chrono::milliseconds(std::llround(options.waitSeconds * 1000));
  return retry;
}

fleet::TRetryReport CliRetryReport(std::function<TTransferRecord(const fleet::TFleetResult&)> record) {
  // Held by shared pointer because a std::function must be copyable and a mutex is not; copies of
  // the callback then share one lock.
  auto lock = std::make_shared<std::mutex>();  // boards of several lines fail at once
  return [record = std::move(record), lock](const fleet::TRetryNote& note) {
    std::lock_guard hold(*lock);
    const fleet::TFleetResult& failed = note.failed;
    Fail(kExitDone, FillIn(T("%1: attempt %2 of %3 failed (%4): %5; trying again in %6"),
                          {failed.board, std::to_string(note.attempt), std::to_string(note.allowed),
                           fleet::RetryCauseText(note.cause), failed.message, SecondsText(note.wait)}));
    TTransferRecord line = record(failed);
    // Set after `record` has run, because `record` sees just the result and not the attempt
    // number.
    line.attempt = note.attempt;
    if (std::string error; !LogTransfer(line, error)) Fail(kExitDone, error);
  };
}

}  // namespace banvero::cli
