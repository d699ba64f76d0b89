// banvero-cli fleet: the board commands for many boards from a board list,
// boards on different lines at the same time, a result per board.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "CliFleetBoards.h"
#include "CliFleetPlan.h"
#include "CliFleetScan.h"
#include "CliFleetSend.h"
#include "CliRetry.h"
#include "CliSettings.h"
#include "CliTransfer.h"
#include "StopSignals.h"
#include "core/DeviceLibrary.h"
#include "device/fleet/BoardList.h"
#include "device/fleet/BoardPorts.h"
#include "device/fleet/FleetRunner.h"
#include "device/fleet/FleetTransfer.h"
#include "device/lines/PortList.h"
#include "shell/MessageCatalogue.h"
#include "shell/SettingsLocation.h"
#include "shell/Sha256.h"
#include "shell/TransferLog.h"
#include "shell/UserFolders.h"
#include "shell/sIni.h"
#include "core/FillIn.h"

namespace banvero::cli {

namespace {

using fleet::TFleetBoard;
using fleet::TFleetCommand;
using fleet::TFleetResult;

// The base holds what all sending commands share, and this adds what belongs to single fleet
// subcommands. RunTransfers sees only the base, so whatever it needs from these fields has to
// travel in FleetRun.
struct FleetOptions : FleetSendOptions {
  std::string file;    // program
  bool plan = false;   // program: print the predicted times instead of sending
  std::string folder;  // read
};

// One run of the runner: what to do, to which boards, with which program each.
struct FleetRun {
  // SendFleetPrograms leaves this alone and relies on the default being Program.
  TFleetCommand command = TFleetCommand::Program;
  // Borrowed, not owned: the list must outlive the run, and RunTransfers dereferences it without a
  // test, so it must be set.
  const std::vector<TFleetBoard>* boards = nullptr;
  FleetPrograms programs;  // program: by board name
  std::string folder;      // read
  std::string note;        // program: why it was sent, for the log
  std::map<std::string, double> predicted;  // program: the wire time predicted per board
};

// Declared ahead because Transfer calls it before its definition.
int RunTransfers(const FleetSendOptions& options, const FleetRun& run, std::vector<TFleetResult>* out);

// The board list and the chosen boards, or the exit code after printing why.
int LoadChosen(const FleetOptions& options, bool everyWhenNone, std::vector<TFleetBoard>& chosen) {
  return LoadChosenBoards(options.boardsFile, options.choice, options.ini, everyWhenNone, chosen);
}

std::string Addresses(const TFleetBoard& board) {
  // Gives "5" for a board with one address and "5,6" for a board with two.
  return std::to_string(board.address) + (board.hasAddress2 ? "," + std::to_string(board.address2) : "");
}

int List(const FleetOptions& options) {
  std::vector<TFleetBoard> boards;
  if (const int failed = LoadChosen(options, true, boards); failed != kExitDone) return failed;
  if (options.json) {
    // The ordered type keeps the keys in the order they are added. "address2" appears only for a
    // board that has one, so a reader must not expect it.
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const TFleetBoard& board : boards) {
      nlohmann::ordered_json entry = {{"name", board.name}, {"port", board.port}, {"library", board.library},
                                      {"address", board.address}};
      if (board.hasAddress2) entry["address2"] = board.address2;
      entry["groups"] = board.groups;
      all.push_back(entry);
    }
    std::cout << all.dump(2) << '\n';
    return kExitDone;
  }
  for (const TFleetBoard& board : boards) {
    std::string groups;
    for (const std::string& group : board.groups) groups += (groups.empty() ? "" : ",") + group;
    std::printf("%-24s %-32s library %-2d address %-7s %s\n", board.name.c_str(), board.port.c_str(), board.library,
                Addresses(board).c_str(), groups.c_str());
  }
  return kExitDone;
}

// The seconds are rounded to milliseconds: 1.23456 becomes 1234.56, then 1235.06 with the half
// added, is cut to 1235 and divided back to 1.235.
nlohmann::ordered_json ResultJson(const TFleetResult& result) {
  return {{"board", result.board}, {"port", result.port},   {"address", result.address},
          {"ok", result.ok},       {"message", result.message}, {"confirmed", result.confirmed}, {"bytes", result.bytes},
          {"attempts", result.attempts},
          {"seconds", static_cast<double>(static_cast<long long>(result.seconds * 1000 + 0.5)) / 1000}};
}

void PrintResult(const TFleetResult& result) {
  std::printf("%-6s %-24s %-32s address %-3d %8lld bytes %7.2f s  %s\n", result.ok ? "ok" : "FAILED",
              result.board.c_str(), result.port.c_str(), result.address, result.bytes, result.seconds,
              result.message.c_str());
  // A pipe would otherwise hold the lines back until the buffer fills; the flush shows each board
  // as soon as it is done.
  std::fflush(stdout);
}

// Does the work common to program, settime and read. File, folder and settings are checked before
// RunTransfers, so a mistake in them stops the run before any board is contacted.
int Transfer(const FleetOptions& options, TFleetCommand command) {
  std::vector<TFleetBoard> boards;
  if (const int failed = LoadChosen(options, false, boards); failed != kExitDone) return failed;
  // Read once for the whole run: every board gets these bytes, and the log names their hash.
  fleet::TFleetProgram program;
  if (command == TFleetCommand::Program) {
    if (int failed = kExitDone; !RegularFileOrFail(options.file, failed)) return failed;
    if (std::string error; !fleet::LoadFleetProgram(options.file, program, error)) return Fail(kExitFailed, error);
  }
  if (command == TFleetCommand::Read) {
    // Two names that differ only in characters a file name cannot hold would share a file.
    std::map<std::string, std::string> files;
    for (const TFleetBoard& board : boards) {
      // When the file name is already taken, emplace adds nothing and returns the entry that is
      // there, which gives the message the first board's name.
      const auto [found, added] = files.emplace(fleet::ReadFileName(board.name), board.name);
      if (!added)
        return Fail(kExitUsage, FillIn(T("the boards \"%1\" and \"%2\" would be read into the same file %3"),
                                       {found->second, board.name, found->first}));
    }
    std::error_code code;
    // Creating a file in a folder takes both write and search permission, hence the two flags. The
    // error_code form makes a missing folder an ordinary false and not an exception.
    if (!std::filesystem::is_directory(options.folder, code) || ::access(options.folder.c_str(), W_OK | X_OK) != 0)
      return Fail(kExitFailed, FillIn(T("cannot write into the folder %1"), {options.folder}));
  }
  if (const int checked = CheckCliSettingsFile(options.ini); checked != kExitDone) return checked;

  FleetRun run;
  run.command = command;
  run.boards = &boards;
  run.folder = options.folder;
  if (command == TFleetCommand::Program)
    for (const TFleetBoard& board : boards) run.programs[board.name] = &program;
  // Only the program subcommand binds --plan, so the program has been loaded whenever this block
  // runs.
  if (options.plan || command == TFleetCommand::Program) {
    const TsIni settings(CliSettingsFile(options.ini));
    auto portKey = [&settings](const TFleetBoard& board) { return fleet::FleetPortKey(board, &settings); };
    if (options.plan)
      return PrintFleetPlan({&boards, &program, &settings, portKey, options.jobs, options.json, TransferLogPath()});
    // Each log line of a program keeps what was predicted for it, so later plans can be checked against it.
    run.predicted = PredictedSeconds(boards, program, &settings);
  }
  return RunTransfers(options, run, nullptr);
}

// Runs one job per board, prints and logs each result through `report`, then turns the results
// into one exit code. `out` may be null when the caller does not need the results.
int RunTransfers(const FleetSendOptions& options, const FleetRun& run, std::vector<TFleetResult>* out) {
  const TFleetCommand command = run.command;
  const std::vector<TFleetBoard>& boards = *run.boards;
  const TsIni settings(CliSettingsFile(options.ini));
  // Names the line a board is on, from the board and the settings, so that RunFleet can tell which
  // boards share one.
  auto portKey = [&settings](const TFleetBoard& board) { return fleet::FleetPortKey(board, &settings); };
  // The log names each program by the hash of the bytes sent, worked out once per program.
  std::map<const fleet::TFleetProgram*, std::string> shas;
  for (const auto& [name, program] : run.programs)
    if (!shas.contains(program)) shas[program] = Sha256Hex(program->bytes.data(), program->bytes.size());
  // Gives null for settime and read, where no programs are set; the log record and the request
  // rely on that to leave the program out.
  auto programOf = [&run](const std::string& board) -> const fleet::TFleetProgram* {
    const auto found = run.programs.find(board);
    return found == run.programs.end() ? nullptr : found->second;
  };
  // The request points at `settings` and `stop`, both local to this function, so they must stay in
  // place until RunFleet returns.
  fleet::TFleetRequest request;
  request.command = command;
  request.verify = options.verify;
  request.folder = run.folder;
  request.settings = &settings;
  request.messageText = [](int number) {
    return BuildNumberedMessage(static_cast<unsigned>(number), {}).text;
  };
  fleet::PrepareFleetTransfers();
  // Ctrl+C or a service stop: no board starts after it, and every chosen board still gets its result and log line.
  CatchStopSignals();
  const fleet::TFleetStop stop([] { return StopSignal() != 0; });
  request.stop = &stop;
  request.sharing = CliLineSharing(options.waitSeconds);

  const bool json = options.json;
  // Builds the log record for a finished board and is also handed to the retry report, so both
  // describe a board with the same fields.
  auto recordOf = [&](const TFleetResult& result) {
    TTransferRecord record;
    record.source = "fleet";
    record.command = fleet::FleetCommandName(command);
    record.board = result.board;
    record.port = result.port;
    record.address = result.address;
    // The file and its hash are filled in only where a program was sent. at() finds the hash
    // because each program in the run was hashed above.
    if (const fleet::TFleetProgram* program = programOf(result.board); program != nullptr) {
      record.file = program->file;
      record.sha256 = shas.at(program);
      record.note = run.note;
    }
    if (command == TFleetCommand::Read && result.ok)
      record.file = (std::filesystem::path(run.folder) / fleet::ReadFileName(result.board)).string();
    record.ok = result.ok;
    record.message = result.message;
    record.confirmed = result.confirmed;
    record.bytes = result.bytes;
    record.seconds = result.seconds;
    // The attempt number is logged only when retries were asked for; otherwise the field keeps its
    // default.
    if (options.retry.retries > 0) record.attempt = result.attempts;
    if (const auto found = run.predicted.find(result.board); found != run.predicted.end())
      record.predicted = found->second;
    return record;
  };
  auto report = [&](const TFleetResult& result) {
    // In JSON mode the boards are not printed one by one, since the output has to be a single
    // document; it is written after the run.
    if (!json) PrintResult(result);
    const fleet::TFleetProgram* sent = programOf(result.board);
    // A log that cannot be written is only reported: it changes neither the board's result nor the
    // exit code. The bytes go along when a program was sent, and null otherwise.
    if (std::string error; !LogTransfer(recordOf(result), error, sent != nullptr ? &sent->bytes : nullptr))
      Fail(kExitDone, error);
  };
  const fleet::TRetryOptions retry = FleetRetryOptions(options.retry);
  const fleet::TRetrySleep sleep = fleet::StoppableSleep(&stop);
  const fleet::TRetryReport retried = CliRetryReport(recordOf);
  auto job = [&](const TFleetBoard& board) {
    // Each job works on its own copy of the request, so boards running at the same time can carry
    // different programs without writing to the shared one. `attempt` refers to that copy, which
    // lasts until RunWithRetries returns.
    fleet::TFleetRequest own = request;
    own.program = programOf(board.name);
    auto attempt = [&own](const TFleetBoard& one) { return fleet::RunBoardAttempt(one, own); };
    return fleet::RunWithRetries(board, attempt, retry, sleep, retried);
  };
  const std::vector<TFleetResult> results = fleet::RunFleet(boards, job, report, options.jobs, portKey, &stop);
  // Handed over before the exit code is decided, so the caller gets the results of a failed or
  // interrupted run too.
  if (out != nullptr) *out = results;

  std::size_t failed = 0;
  std::size_t interrupted = 0;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const TFleetResult& result : results) {
    if (!result.ok) ++failed;
    // An interrupted board counts as failed as well, and it is told apart by the start of its
    // message. Code that sets or rewords such messages has to keep that beginning.
    if (!result.ok && result.message.starts_with(fleet::kInterruptedMessage)) ++interrupted;
    all.push_back(ResultJson(result));
  }
  // With `replace`, bytes that are not valid UTF-8 become a replacement character. The default
  // handler would throw and lose the whole document.
  if (json) std::cout << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  // A signal is judged before the failures, so the exit code shows that the run was stopped. With
  // 10 boards, 3 done and 7 not started, the message says 7 of 10.
  if (const int signal = StopSignal(); signal != 0) {
    return Fail(StopSignalExitCode(signal), FillIn(T("interrupted by signal %1; %2 of %3 boards were not done"),
                                                   {std::to_string(signal), std::to_string(interrupted),
                                                    std::to_string(results.size())}));
  }
  // One failed board is enough to fail the command; the results above show which one it was.
  if (failed > 0) {
    return Fail(kExitFailed, FillIn(T("%1 of %2 boards failed"), {std::to_string(failed), std::to_string(results.size())}));
  }
  return kExitDone;
}

void AddTransferOptions(CLI::App& command, FleetOptions& options) { AddFleetSendOptions(command, options); }

// The subcommands share one options object, which the callbacks copy as a shared_ptr so that it
// outlives this function. A callback only stores the job in `run`; the caller starts it after
// parsing.
void AddFleetCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<FleetOptions>();
  auto* fleet = app.add_subcommand("fleet", "Many boards from a board list, a result per board");
  fleet->require_subcommand(1);

  auto* list = fleet->add_subcommand("list", "List the boards of the board list");
  // For `list` the choice may be left out, and List then shows every board. The sending commands
  // use AddFleetSendOptions, which demands one.
  AddBoardChoiceOptions(*list, options->boardsFile, options->choice);
  list->add_flag("--json", options->json, "Print one JSON document");
  list->add_option("--ini", options->ini, "Settings file whose \"Ports\" map the COM numbers (default: the editor's)");
  list->callback([&run, options] { run = [options] { return List(*options); }; });

  auto* program = fleet->add_subcommand("program", "Send a string file to the chosen boards");
  program->add_option("FILE", options->file, "String file")->required();
  AddTransferOptions(*program, *options);
  // Added for `program` alone, so settime and read run with the default of `verify`.
  AddVerifyOption(*program, *options);
  program->add_flag("--plan", options->plan,
                    "Send nothing: print each line's predicted wire time and the predicted end, and how earlier "
                    "predictions compared with the transfer log");
  program->callback([&run, options] { run = [options] { return Transfer(*options, TFleetCommand::Program); }; });

  auto* settime = fleet->add_subcommand("settime", "Set the clocks of the chosen boards to the local time");
  AddTransferOptions(*settime, *options);
  settime->callback([&run, options] { run = [options] { return Transfer(*options, TFleetCommand::SetTime); }; });

  auto* read = fleet->add_subcommand("read", "Read the programs of the chosen boards into DIR, one file per board");
  // The folder is not created: Transfer refuses one that does not exist or cannot be written into.
  read->add_option("DIR", options->folder, "Folder for the string files")->required();
  AddTransferOptions(*read, *options);
  read->callback([&run, options] { run = [options] { return Transfer(*options, TFleetCommand::Read); }; });

  AddFleetScanCommand(*fleet, run);
}

}  // namespace

void AddFleetSendOptions(CLI::App& command, FleetSendOptions& options) {
  // At least one choice option is needed and 0 sets no upper limit, so a command typed without a
  // choice is refused and does not go to the whole fleet.
  AddBoardChoiceOptions(command, options.boardsFile, options.choice)->require_option(1, 0);
  command.add_flag("--json", options.json, "Print one JSON document");
  command.add_option("--ini", options.ini, "Settings file (default: the editor's)");
  AddJobsOption(command, options.jobs);
  AddWaitOption(command, options.waitSeconds);
  AddRetryOptions(command, options.retry);
}

void AddVerifyOption(CLI::App& command, FleetSendOptions& options) {
  command.add_flag("--verify", options.verify,
                   "Read each board that can be read back and compare it byte for byte with what was sent");
}

// Lets another command load its boards by the same rules as the fleet commands, work out a program
// for each, and then call SendFleetPrograms.
int LoadSendBoards(const FleetSendOptions& options, std::vector<TFleetBoard>& boards) {
  return LoadChosenBoards(options.boardsFile, options.choice, options.ini, false, boards);
}

// For callers with a program per board. `programs` needs an entry under each board's name, since a
// board without one goes to the runner with a null program. The map is copied but the programs it
// points to are not, so they and `boards` must last until this returns.
int SendFleetPrograms(const FleetSendOptions& options, const std::vector<TFleetBoard>& boards,
                      const FleetPrograms& programs, const std::string& note, std::vector<TFleetResult>* results) {
  if (const int checked = CheckCliSettingsFile(options.ini); checked != kExitDone) return checked;
  FleetRun run;
  run.boards = &boards;
  run.programs = programs;
  run.note = note;
  return RunTransfers(options, run, results);
}

BANVERO_CLI_COMMAND(AddFleetCommand);

}  // namespace banvero::cli
