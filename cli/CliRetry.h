#pragma once
// --retries N [--retry-wait S] for the fleet commands: the options, and the
// report of each failed attempt that is about to be made again.
#include <CLI/CLI.hpp>

#include <functional>

#include "device/fleet/FleetRetry.h"
#include "shell/TransferLog.h"

namespace banvero::cli {

struct RetryCliOptions {
  int retries = 0;
  double waitSeconds = 2;
};

void AddRetryOptions(CLI::App& command, RetryCliOptions& options);

fleet::TRetryOptions FleetRetryOptions(const RetryCliOptions& options);

// Each failed attempt about to be repeated: a line on stderr, and a line in
// the transfer log made by `record` from the attempt's result, numbered.
fleet::TRetryReport CliRetryReport(std::function<TTransferRecord(const fleet::TFleetResult&)> record);

}  // namespace banvero::cli
