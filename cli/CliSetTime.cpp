// banvero-cli settime: sets a board's clock (both boards of a double board) as
// Synchronize Time does.
#include "CliCommon.h"
#include "CliTransfer.h"
#include "core/StrokeArray.h"

namespace banvero::cli {

namespace {

int SetTime(const TransferOptions& options) {
  // Checked before the session exists, so a wrong option ends the command before the port is set
  // up.
  if (const int checked = CheckTransferOptions(options, options.library); checked != kExitDone) return checked;
  TStrokeArray main;
  // The second document is passed on for every library; just the library number is set in either
  // of them.
  TStrokeArray second;
  main.SetLibrary(options.library);
  second.SetLibrary(options.library);
  TransferSession session(options, "settime");
  const TTransferOutcome outcome = RunSynchronizeTime(session.Control(), main, &second, options.address, options.address2);
  // Logged with TConfirmed::None even on success, because the board sends nothing back that would
  // prove the clock was set.
  LogCliTransfer("settime", options, {}, outcome, session, TConfirmed::None, "clock sent; the board does not confirm");
  return ReportOutcome(outcome);
}

}  // namespace

void AddSetTimeCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<TransferOptions>();
  auto* command = app.add_subcommand("settime", "Set a board's clock to the local time");
  command->add_option("--library", options->library, "Library of the board")
      ->required()
      ->check(CLI::Range(0, kLibraryCount - 1));
  AddTransferOptions(*command, *options, true);
  // The shared pointer keeps the options alive after this function returns, since parsing fills
  // them and the action reads them later.
  command->callback([&run, options] { run = [options] { return SetTime(*options); }; });
}

BANVERO_CLI_COMMAND(AddSetTimeCommand);

}  // namespace banvero::cli
