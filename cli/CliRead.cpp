// banvero-cli read: reads a board's program into a string file as Read Device does.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "CliCommon.h"
#include "core/FillIn.h"
#include "core/StoredForm.h"
#include "CliTransfer.h"
#include "core/RegularFile.h"
#include "core/StrokeArray.h"

namespace banvero::cli {

namespace {

// True when OUT can be written: an existing file we may write, or a new name in a folder we may write.
bool CanWriteFile(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code code;
  const fs::path path(file);
  if (fs::exists(path, code)) return fs::is_regular_file(path, code) && ::access(file.c_str(), W_OK) == 0;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  return fs::is_directory(folder, code) && ::access(folder.string().c_str(), W_OK | X_OK) == 0;
}

struct ReadOptions {
  std::string out;
  TransferOptions transfer;
};

int Read(const ReadOptions& options) {
  const int library = options.transfer.library;
  if (!CanReadDevice(library)) {
    return Fail(kExitBadInput, FillIn(T("boards of library %1 (%2) cannot be read; readable are 0, 1, 2, 6 and 9"),
                                       {std::to_string(library), LibraryEnglishName(library)}));
  }
  if (const int checked = CheckTransferOptions(options.transfer, library); checked != kExitDone) return checked;
  // Found out before the board is asked, not after a transfer of minutes.
  if (!CanWriteFile(options.out)) return Fail(kExitFailed, CannotWriteText(options.out));
  TStrokeArray document;
  document.SetLibrary(library);
  TransferSession session(options.transfer, "read");
  const TTransferOutcome outcome = RunReadDevice(session.Control(), document, options.transfer.address);
  const bool cutShort = outcome.opened && outcome.boards.size() == 1 && outcome.boards[0].result == 3;
  const int code = ReportOutcome(outcome);
  if (code != kExitDone && !cutShort) {  // a failed read leaves the file as it was
    LogCliTransfer("read", options.transfer, {}, outcome, session, TConfirmed::Board, "done");
    return code;
  }
  // What a board sent before it fell silent is kept, but the exit code says it is not the whole program.
  const bool saved = document.SaveToFile(0, options.out) == kCodecOk;
  LogCliTransfer("read", options.transfer, saved ? options.out : std::string(), outcome, session, TConfirmed::Board,
                 "done");
  if (!saved) return Fail(kExitFailed, CannotWriteText(options.out));
  if (cutShort) {
    Fail(kExitFailed, "kept the " + StoredCommandsText(document) + " that came in " + options.out);
  }
  return code;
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
