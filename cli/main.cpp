// banvero-cli: the command-line front end to the document core and the boards.
#include <iostream>

#include "CliCommon.h"

int main(int argc, char** argv) {
  using namespace banvero::cli;
  CLI::App app{"Banvero command-line tool: string files, boards and flash modules", "banvero-cli"};
  app.require_subcommand(1);
  Action run;
  AddRegisteredCommands(app, run);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return kExitUsage;
  }
  try {
    return run ? run() : kExitUsage;
  } catch (const std::exception& error) {
    return Fail(kExitFailed, error.what());
  }
}
