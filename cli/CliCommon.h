#pragma once
// Shared pieces of banvero-cli: exit codes and one-line error reports.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace banvero::cli {

enum ExitCode : int {
  kExitDone = 0,
  kExitFailed = 1,     // file, port or board failed
  kExitBadInput = 2,   // bad format or bad input
  kExitUsage = 64,     // wrong usage
};

// Prints "banvero-cli: <message>" on stderr and returns the exit code.
int Fail(int exitCode, const std::string& message);

// A sub-command registers itself and sets `run` to the action parsing selects.
using Action = std::function<int()>;
void AddLibrariesCommand(CLI::App& app, Action& run);
void AddDumpCommand(CLI::App& app, Action& run);
void AddEncodeCommand(CLI::App& app, Action& run);
void AddInfoCommand(CLI::App& app, Action& run);

}  // namespace banvero::cli
