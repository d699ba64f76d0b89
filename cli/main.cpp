// banvero-cli: the command-line front end to the document core and the boards.
#include <cstdio>
#include <iostream>

#include "CliCommon.h"
#include "core/Translation.h"
#include "StandardStreams.h"
#include "shell/InfoRequest.h"
#include "shell/InterfaceLanguage.h"
#include "shell/SettingsLocation.h"

namespace {

// Output that never arrived (a full disk, a closed file) makes a failed run, not a successful one.
int FinishOutput(int code) {
  using namespace banvero::cli;
  std::cout.flush();
  const bool lost = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (lost && code == kExitDone) return Fail(kExitFailed, banvero::cli::T("cannot write to standard output"));
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace banvero::cli;
  UseBinaryStandardStreams();
  // The CLI's own messages follow the environment's language (T()); Tr() of
  // the core stays English, so JSON, the transfer log and the lines' reasons
  // read the same in every language.
  banvero::UseLanguage(banvero::ProgramFolder(), banvero::UserLocaleCode());
  banvero::SetTextTranslator(nullptr);
  CLI::App app{"Banvero command-line tool: string files, boards and flash modules", "banvero-cli"};
  app.require_subcommand(1);
  // Answered before the subcommand is required.
  std::string version = banvero::ProgramVersionText("banvero-cli");
  version.pop_back();
  app.set_version_flag("--version", version);
  app.footer("See banvero-cli(1); each command has its own --help.");
  Action run;
  AddRegisteredCommands(app, run);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return kExitUsage;
  }
  try {
    return FinishOutput(run ? run() : kExitUsage);
  } catch (const std::exception& error) {
    return Fail(kExitFailed, error.what());
  }
}
