#include "CliCommon.h"

#include <iostream>
#include <map>

namespace banvero::cli {

namespace {
std::map<std::string, CommandAdder>& Registry() {
  static std::map<std::string, CommandAdder> registry;
  return registry;
}
}  // namespace

int RegisterCommand(const char* name, CommandAdder adder) {
  Registry()[name] = adder;
  return 0;
}

void AddRegisteredCommands(CLI::App& app, Action& run) {
  for (const auto& [name, adder] : Registry()) adder(app, run);
}

int Fail(int exitCode, const std::string& message) {
  std::cerr << "banvero-cli: " << message << '\n';
  return exitCode;
}

}  // namespace banvero::cli
