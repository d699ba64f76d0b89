// banvero-cli read: reads a board's program into a string file as Read Device does.
#include "CliCommon.h"
#include "CliTransfer.h"
#include "core/StrokeArray.h"

namespace banvero::cli {

namespace {

struct ReadOptions {
  std::string out;
  TransferOptions transfer;
};

int Read(const ReadOptions& options) {
  const int library = options.transfer.library;
  if (!CanReadDevice(library)) {
    return Fail(kExitBadInput, "boards of library " + std::to_string(library) + " (" + LibraryEnglishName(library) +
                                   ") cannot be read; readable are 0, 1, 2, 6 and 9");
  }
  TStrokeArray document;
  document.SetLibrary(library);
  TransferSession session(options.transfer, "read");
  const TTransferOutcome outcome = RunReadDevice(session.Control(), document, options.transfer.address);
  if (const int code = ReportOutcome(outcome); code != kExitDone) return code;
  // Only a complete read replaces the file; a failed one leaves it as it was.
  if (document.SaveToFile(0, options.out) != kCodecOk) return Fail(kExitFailed, "cannot write " + options.out);
  return kExitDone;
}

}  // namespace

void AddReadCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<ReadOptions>();
  auto* command = app.add_subcommand("read", "Read a board's program into a string file");
  command->add_option("OUT", options->out, "String file to write")->required();
  command->add_option("--library", options->transfer.library, "Library of the board")
      ->required()
      ->check(CLI::Range(0, kLibraryCount - 1));
  AddTransferOptions(*command, options->transfer, false);
  command->callback([&run, options] { run = [options] { return Read(*options); }; });
}

BANVERO_CLI_COMMAND(AddReadCommand);

}  // namespace banvero::cli
