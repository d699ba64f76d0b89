#pragma once
// Shared pieces of banvero-cli: exit codes and one-line error reports.
#include <CLI/CLI.hpp>

#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace banvero::cli {

enum ExitCode : int {
  kExitDone = 0,
  kExitFailed = 1,     // file, port or board failed
  kExitBadInput = 2,   // bad format or bad input
  kExitUsage = 64,     // wrong usage
};

}  // namespace banvero::cli

namespace banvero {
class TStrokeArray;
}

namespace banvero::cli {

// Loads a string file as the editor does: the library from its marker, else
// `fallbackLibrary`. Returns kExitDone, or the exit code after printing why
// (the file cannot be opened, or no library is known). `marker` is -1 when the
// file has none. A decoding result of 2 is left to the caller in `result`.
// A file cut short is refused where it would be sent, and shown with a warning
// where it is only looked at.
enum class TCutFile { Refuse, Warn };

int LoadForCli(const std::string& file, int fallbackLibrary, TStrokeArray& document, int& marker, int& result,
               TCutFile cut);

// True when `file` is a regular file (after links); otherwise prints why and sets the exit code 1.
bool RegularFileOrFail(const std::string& file, int& exitCode);

// The library step of LoadForCli alone, for commands that decode the file
// themselves: `library` is the one to decode with, `marker` as above.
int FindCliLibrary(const std::string& file, int fallbackLibrary, int& library, int& marker, TCutFile cut);

// Reads a string file whole (bounded); one that is empty or cut short is
// refused or warned about as `cut` says. Returns kExitDone, or the exit code
// after printing why.
int ReadStringFileForCli(const std::string& file, std::vector<std::uint8_t>& bytes, TCutFile cut);

// The CLI's own message in the environment's language. Only these are
// translated: texts of the core and the lines (also written to the transfer
// log and into --json) stay English, so scripts read the same words.
std::string T(std::string_view english);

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
