// banvero-cli program: sends a string file to a board as Program Device does,
// the second board of a double board from the companion file.
#include <cstdio>
#include <filesystem>

#include "CliCommon.h"
#include "CliTransfer.h"
#include "core/StrokeArray.h"
#include "device/transfer/ReadBackCheck.h"
#include "core/FillIn.h"

namespace banvero::cli {

namespace {

// Sends a string file to a board, with the companion file for the second board of a double board,
// and can read the program back to compare it. Program does its loading and checks before it opens
// the TransferSession, so a refused file or option sends nothing. The outcome then decides the
// confirmation level, the log line and the exit code. A read-back that does not match makes the
// command fail even though the sending succeeded.
struct ProgramOptions {
  std::string file;
  TransferOptions transfer;
  bool verify = false;
};

// The companion file of the second board: the same path ending in ".$$1".
std::string CompanionFile(const std::string& file) {
  // replace_extension swaps only the last extension: sign.abc becomes sign.$$1. A file that
  // already ends in .$$1 gives its own path back, which Program checks for.
  return std::filesystem::path(file).replace_extension(".$$1").string();
}

// The caller passes the main document's library, so both boards' texts are decoded with the same
// command set.
int LoadDocument(TStrokeArray& document, int library, const std::string& file) {
  std::vector<std::uint8_t> bytes;
  if (const int failed = ReadStringFileForCli(file, bytes, TCutFile::Refuse); failed != kExitDone) return failed;
  // Decoded from the bytes just checked, so a file replaced meanwhile cannot slip past the check.
  document.SetLibrary(library);
  const int result = document.MergeBytes(0, bytes.data(), bytes.size());
  if (result == kCodecBadFormat) return Fail(kExitBadInput, FillIn(T("%1: a byte that is no command of the library"), {file}));
  return kExitDone;
}

int Program(const ProgramOptions& options) {
  TStrokeArray main;
  TStrokeArray second;
  int marker = -1;
  int result = 0;
  if (const int failed = LoadForCli(options.file, options.transfer.library, main, marker, result,
                                     TCutFile::Refuse); failed != kExitDone)
    return failed;
  if (result == kCodecBadFormat) return Fail(kExitBadInput, FillIn(T("%1: a byte that is no command of the library"), {options.file}));
  const int library = main.Library();
  // A file can decode without error and still hold no commands; it is refused here.
  if (main.Count() == 0) return Fail(kExitBadInput, FillIn(T("%1 holds no commands; nothing to send"), {options.file}));
  const std::string companion = CompanionFile(options.file);
  // The path comparison keeps a file from being loaded as its own companion. Without a companion,
  // or on a single board, second stays empty and is still passed to the transfer.
  if (IsDoubleBoard(library) && companion != options.file && std::filesystem::exists(companion)) {
    if (const int loaded = LoadDocument(second, library, companion); loaded != kExitDone) return loaded;
  }
  // These checks need the library, which is known only after the main file has been loaded.
  if (const int checked = CheckTransferOptions(options.transfer, library); checked != kExitDone) return checked;
  // Refused before anything is sent: a verification that cannot happen must not look like one that passed.
  if (options.verify && !CanReadDevice(library)) {
    return Fail(kExitUsage,
                FillIn(T("--verify: boards of library %1 (%2) cannot be read back; readable are 0, 1, 2, 6 and 9"),
                       {std::to_string(library), LibraryEnglishName(library)}));
  }
  TransferSession session(options.transfer, "program");
  const TTransferOutcome outcome =
      RunProgramDevice(session.Control(), main, &second, options.transfer.address, options.transfer.address2);
  // This is the level of confirmation without a read-back; it is raised to ReadBack only when
  // every check passes.
  TConfirmed confirmed = ProgramConfirmation(library, options.transfer.address);
  std::string failure;
  // A transfer that failed is not read back. failure then stays empty, and the outcome is logged
  // and reported by the common path below.
  if (options.verify && outcome.Succeeded()) {
    const std::vector<TReadBackCheck> checks = VerifyProgram(session.Control(), main, &second, outcome);
    if (AllVerified(checks)) confirmed = TConfirmed::ReadBack;
    else failure = ReadBackFailures(checks);
  }
  // A failed comparison is logged with TConfirmed::None and its reason, and returns here, before
  // ReportOutcome could turn the successful sending into a good exit code.
  if (!failure.empty()) {
    LogCliTransfer("program", options.transfer, options.file, outcome, session, TConfirmed::None, failure, false);
    return Fail(kExitFailed, failure);
  }
  // The log line is written before the outcome is reported, for failed transfers as well as good
  // ones.
  LogCliTransfer("program", options.transfer, options.file, outcome, session, confirmed, ProgramVerdict(confirmed));
  const int code = ReportOutcome(outcome);
  // The verdict is printed only on success, so a failed transfer does not also show a
  // confirmation.
  if (code == kExitDone) std::printf("%s\n", ProgramVerdict(confirmed).c_str());
  return code;
}

}  // namespace

void AddProgramCommand(CLI::App& app, Action& run) {
  // Shared ownership keeps the options, including the nested transfer options bound below, alive
  // until the stored action has run.
  auto options = std::make_shared<ProgramOptions>();
  auto* command = app.add_subcommand("program", "Send a string file to a board");
  command->add_option("FILE", options->file, "String file")->required();
  command->add_option("--library", options->transfer.library, "Library when the file has no marker")
      ->check(CLI::Range(0, kLibraryCount - 1));
  AddTransferOptions(*command, options->transfer, true);
  command->add_flag("--verify", options->verify,
                    "Read the program back and compare it byte for byte with what was sent");
  command->callback([&run, options] { run = [options] { return Program(*options); }; });
}

BANVERO_CLI_COMMAND(AddProgramCommand);

}  // namespace banvero::cli
