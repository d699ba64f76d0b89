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

// A sub-command adds itself to the app and sets `run` to the action that
// parsing selects. Each lives in its own Cli*.cpp file and registers with
// BANVERO_CLI_COMMAND(AddSomethingCommand), so main.cpp never changes.
using Action = std::function<int()>;
using CommandAdder = void (*)(CLI::App& app, Action& run);

int RegisterCommand(const char* name, CommandAdder adder);
// Adds every registered command, in name order so --help is stable.
void AddRegisteredCommands(CLI::App& app, Action& run);

#define BANVERO_CLI_COMMAND(adder) \
  static const int adder##_registered = ::banvero::cli::RegisterCommand(#adder, &adder)

}  // namespace banvero::cli
