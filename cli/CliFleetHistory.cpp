// banvero-cli fleet history, rollback, override and expire: what each board
// held when, sending it back what it held at a moment, and programs that
// stand in for a board's own until a set end.
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "CliFleetBoards.h"
#include "CliFleetSend.h"
#include "CliFleetSession.h"
#include "CliFleetStatus.h"
#include "shell/ContentStore.h"
#include "shell/FleetHistory.h"
#include "shell/FleetStatusFile.h"
#include "shell/Sha256.h"
#include "shell/TransferLog.h"

namespace banvero::cli {

namespace {

using fleet::TFleetBoard;
using fleet::TFleetResult;
using nlohmann::ordered_json;

// The default empty board leaves the filter without a name; rollback and expire use that to read
// the log once and serve many boards from it. `records` is replaced only when the read works.
int ReadLogOrFail(std::vector<TTransferRecord>& records, const std::string& board = {}) {
  TTransferLogFilter filter;
  filter.board = board;
  TTransferLogRead log = ReadTransferLog(TransferLogPath(), filter);
  if (!log.ok) return Fail(kExitFailed, "cannot read the transfer log: " + log.error);
  records = std::move(log.records);
  return kExitDone;
}

// A time option: strict local ISO 8601, or the usage exit code after printing why.
int ParseTimeOrFail(const std::string& option, const std::string& text, std::time_t& when) {
  if (ParseLocalTime(text, when)) return kExitDone;
  return Fail(kExitUsage, option + " " + text + ": not a local time written YYYY-MM-DDTHH:MM[:SS]");
}

// A program of the store, named for the log by the file it was first sent from.
bool ProgramFromStore(const std::string& sha256, const std::string& file, fleet::TFleetProgram& program,
                      std::string& error) {
  // `program` is assigned only after the bytes have loaded, so on failure it stays as the caller
  // made it and `error` says why.
  std::vector<std::uint8_t> bytes;
  if (!LoadContent(ContentStoreFolder(), sha256, bytes, error)) return false;
  program = fleet::FleetProgramOf(file, std::move(bytes));
  return true;
}

// Shortens a hash for display only; lookups use the full one. A text under 12 characters, even an
// empty one, comes back whole.
std::string Short(const std::string& sha) { return sha.substr(0, 12); }

// The file a program was last sent from, for the log line of sending it again.
std::string FileOf(const std::vector<TTransferRecord>& records, const std::string& sha256) {
  // Walks from the back, so the latest matching record wins: if the same bytes were sent as a.txt
  // and later as b.txt, the answer is b.txt. Records without a file name are passed over, and with
  // no match the hash itself serves as the name.
  for (auto record = records.rbegin(); record != records.rend(); ++record)
    if (record->sha256 == sha256 && !record->file.empty()) return record->file;
  return "store:" + sha256;
}

// --- history ---------------------------------------------------------------

struct HistoryOptions {
  std::string board;
  bool json = false;
};

// A board without history is not an error: JSON mode prints an empty array, text mode puts a note
// on stderr so that stdout holds nothing but entries, and both return kExitDone.
int RunHistory(const HistoryOptions& options) {
  std::vector<TTransferRecord> records;
  if (const int failed = ReadLogOrFail(records, options.board); failed != kExitDone) return failed;
  const std::vector<THistoryEntry> history = BoardHistory(records, options.board);
  if (options.json) {
    ordered_json all = ordered_json::array();
    for (const THistoryEntry& entry : history) {
      all.push_back({{"time", entry.time}, {"sha256", entry.sha256}, {"file", entry.file},
                     {"source", entry.source}, {"command", entry.command}, {"note", entry.note}});
    }
    std::cout << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return kExitDone;
  }
  if (history.empty()) std::fprintf(stderr, "banvero-cli: nothing is known of what %s held\n", options.board.c_str());
  for (const THistoryEntry& entry : history) {
    // The note follows the command after one space; without a note no trailing space is added.
    const std::string how = entry.command + (entry.note.empty() ? "" : " " + entry.note);
    std::printf("%-25s %s  %-8s %-16s %s\n", entry.time.c_str(), Short(entry.sha256).c_str(), entry.source.c_str(),
                how.c_str(), entry.file.c_str());
  }
  return kExitDone;
}

// --- rollback --------------------------------------------------------------

struct RollbackOptions {
  FleetSendOptions send;
  std::string to;
  bool dryRun = false;
};

// The plan for one board. `program` is null whenever `problem` is set, so it may be used only
// after `problem` was found empty. The step owns the program and must live until sending is over.
struct RollbackStep {
  std::string board;
  THistoryEntry held;
  std::string problem;  // why the board cannot be rolled back; "" when it can
  std::shared_ptr<fleet::TFleetProgram> program;
};

// Fails in two ways: the history does not reach back to `to`, or the hash is known but its stored
// copy cannot be loaded. In the second case `held` stays filled, so the plan can still show which
// program is meant.
RollbackStep PlanBoard(const TFleetBoard& board, const std::vector<TTransferRecord>& records, std::time_t to) {
  RollbackStep step;
  step.board = board.name;
  if (!HeldAt(BoardHistory(records, board.name), to, step.held)) {
    step.problem = "nothing is known of what it held then";
    return step;
  }
  step.program = std::make_shared<fleet::TFleetProgram>();
  // The program is allocated first because the load writes into it; on failure it is dropped
  // again, which keeps the rule that a step with a problem has no program.
  if (std::string error; !ProgramFromStore(step.held.sha256, step.held.file, *step.program, error)) {
    step.problem = "the stored copy of " + Short(step.held.sha256) + " cannot be used: " + error;
    step.program.reset();
  }
  return step;
}

// Text rows are printed as the loop goes, JSON rows are gathered and printed once as a single
// document.
void PrintPlan(const std::vector<RollbackStep>& steps, bool json) {
  ordered_json all = ordered_json::array();
  for (const RollbackStep& step : steps) {
    if (json) {
      ordered_json row = {{"board", step.board}, {"ok", step.problem.empty()}};
      // These fields depend on the hash, not on success, so a board whose stored copy is unusable
      // reports both the hash and the problem.
      if (!step.held.sha256.empty()) {
        row["sha256"] = step.held.sha256;
        row["file"] = step.held.file;
        row["held_since"] = step.held.time;
      }
      if (!step.problem.empty()) row["problem"] = step.problem;
      all.push_back(row);
    } else if (step.problem.empty()) {
      std::printf("%-24s -> %s  %s (held since %s)\n", step.board.c_str(), Short(step.held.sha256).c_str(),
                  step.held.file.c_str(), step.held.time.c_str());
    } else {
      std::printf("%-24s -> nothing: %s\n", step.board.c_str(), step.problem.c_str());
    }
  }
  if (json) std::cout << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// Works in two passes: every board is planned from one reading of the log, and only a plan without
// problems goes on to SendFleetPrograms. With 10 boards and 1 blocked, none is sent anything.
int RunRollback(const RollbackOptions& options) {
  std::time_t to = 0;
  if (const int failed = ParseTimeOrFail("--to", options.to, to); failed != kExitDone) return failed;
  std::vector<TFleetBoard> boards;
  if (const int failed = LoadSendBoards(options.send, boards); failed != kExitDone) return failed;
  std::vector<TTransferRecord> records;
  if (const int failed = ReadLogOrFail(records); failed != kExitDone) return failed;

  std::vector<RollbackStep> steps;
  std::size_t blocked = 0;
  for (const TFleetBoard& board : boards) {
    steps.push_back(PlanBoard(board, records, to));
    if (!steps.back().problem.empty()) ++blocked;
  }
  // A dry run prints the whole plan, blocked boards included, and fails when a real run would
  // refuse for the same boards, so a script can test the exit code.
  if (options.dryRun) {
    PrintPlan(steps, options.send.json);
    return blocked == 0 ? kExitDone
                        : Fail(kExitFailed, std::to_string(blocked) + " of " + std::to_string(steps.size()) +
                                                " boards cannot be rolled back");
  }
  // Half a fleet rolled back is worse than none: every board must have its program before any is sent.
  if (blocked > 0) {
    // Names each blocked board first; these calls only print, and the exit code comes from the
    // summary below.
    for (const RollbackStep& step : steps)
      if (!step.problem.empty()) Fail(kExitDone, step.board + ": " + step.problem);
    return Fail(kExitFailed, "nothing was sent: " + std::to_string(blocked) + " of " + std::to_string(steps.size()) +
                                 " boards cannot be rolled back");
  }
  FleetPrograms programs;
  // The map holds plain pointers into `steps`, so `steps` must not be changed or destroyed before
  // the send returns.
  for (const RollbackStep& step : steps) programs[step.board] = step.program.get();
  return SendFleetPrograms(options.send, boards, programs, "rollback");
}

// --- override --------------------------------------------------------------

struct OverrideOptions {
  FleetSendOptions send;
  std::string file;
  std::string until;
  // Zero is also the lowest value that --priority accepts.
  int priority = 0;
};

// Records the overrides of the boards whose transfer worked, on the status as it is now
// (a check may have written it meanwhile).
int RecordOverrides(const std::map<std::string, TBoardOverride>& made, const std::vector<TFleetResult>& results) {
  TFleetStatusFile status;
  if (const int failed = ReadStatusOrFail(status); failed != kExitDone) return failed;
  for (const TFleetResult& result : results) {
    // A board whose transfer failed is skipped, so an override it already had stays recorded as it
    // was.
    if (const auto found = made.find(result.board); result.ok && found != made.end())
      status.overrides[result.board] = found->second;
  }
  if (std::string error; !WriteFleetStatusFile(FleetStatusPath(), status, error)) return Fail(kExitFailed, error);
  return kExitDone;
}

// Everything that can refuse is settled before the first transfer: the end time, the boards, the
// file, the status and the decision for each board. The override is recorded only afterwards, for
// the boards that took it.
int RunOverride(const OverrideOptions& options) {
  std::time_t until = 0;
  if (const int failed = ParseTimeOrFail("--until", options.until, until); failed != kExitDone) return failed;
  const std::time_t now = std::time(nullptr);
  // An end equal to the present moment counts as passed.
  if (until <= now) return Fail(kExitUsage, "--until " + options.until + " has already passed");
  std::vector<TFleetBoard> boards;
  if (const int failed = LoadSendBoards(options.send, boards); failed != kExitDone) return failed;
  if (int failed = kExitDone; !RegularFileOrFail(options.file, failed)) return failed;
  fleet::TFleetProgram program;
  if (std::string error; !fleet::LoadFleetProgram(options.file, program, error)) return Fail(kExitFailed, error);
  TFleetStatusFile status;
  if (const int failed = ReadStatusOrFail(status); failed != kExitDone) return failed;
  std::vector<TBoardStatus> rows;
  if (const int failed = FleetStatusRows(boards, status, rows); failed != kExitDone) return failed;

  TBoardOverride wanted;
  // The hash covers the bytes of the loaded program, the same object that is sent below, so what
  // is recorded matches what was handed over for sending.
  wanted.sha256 = Sha256Hex(program.bytes.data(), program.bytes.size());
  wanted.file = options.file;
  wanted.until = until;
  wanted.priority = options.priority;
  std::map<std::string, TBoardOverride> made;
  std::size_t refused = 0;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    // A null pointer tells DecideOverride that the status has no override for this board.
    const auto current = status.overrides.find(boards[i].name);
    const TBoardOverride* active = current == status.overrides.end() ? nullptr : &current->second;
    // The row's hash is what the board is known to hold. The decision's result carries a
    // `previous` hash, which expire later uses to find the program to give back.
    const TOverrideDecision decision = DecideOverride(active, wanted, rows[i].sha256, now);
    if (decision.allowed) {
      // An unknown previous program draws a warning and not a refusal: the override is still sent
      // and recorded.
      if (decision.result.previous.empty())
        Fail(kExitDone, boards[i].name + ": what it holds is not known; when the override ends, expire cannot "
                                         "give it back (fleet check reads it)");
      // Only set aside here; RecordOverrides picks from this map once the transfers have results.
      made[boards[i].name] = decision.result;
      continue;
    }
    ++refused;
    Fail(kExitDone, boards[i].name + ": the override " + Short(decision.active.sha256) + " (" + decision.active.file +
                        ", priority " + std::to_string(decision.active.priority) + ") is in force until " +
                        LogTimeText(decision.active.until));
  }
  // One refusal holds back the whole run: with 3 of 20 boards refused, the other 17 are not sent
  // anything either. The loop has already named each refused board.
  if (refused > 0)
    return Fail(kExitFailed, "nothing was sent: a higher-priority override is in force on " + std::to_string(refused) +
                                 " of " + std::to_string(boards.size()) + " boards");
  FleetPrograms programs;
  // Every board points at the same program, a local that lives past the send.
  for (const TFleetBoard& board : boards) programs[board.name] = &program;
  std::vector<TFleetResult> results;
  const int sent = SendFleetPrograms(options.send, boards, programs, "override", &results);
  // Recording runs even when the send failed as a whole. If 4 of 5 boards took the program, those
  // 4 get their override written, while the exit code still reports the failed send.
  const int recorded = RecordOverrides(made, results);
  return sent != kExitDone ? sent : recorded;
}

// --- expire ----------------------------------------------------------------

struct ExpireOptions {
  FleetSendOptions send;
};

// Clears the overrides of `cleared` on the status as it is now.
int ClearOverrides(const std::vector<std::string>& cleared) {
  // With nothing to clear the status file is neither read nor written.
  if (cleared.empty()) return kExitDone;
  TFleetStatusFile status;
  if (const int failed = ReadStatusOrFail(status); failed != kExitDone) return failed;
  for (const std::string& board : cleared) status.overrides.erase(board);
  if (std::string error; !WriteFleetStatusFile(FleetStatusPath(), status, error)) return Fail(kExitFailed, error);
  return kExitDone;
}

// Collects the boards whose override has ended, sends each its previous program and then clears
// the finished overrides in one write. Boards without an override, or with one still running, are
// passed over.
int RunExpire(const ExpireOptions& options) {
  const FleetSendOptions& send = options.send;
  std::vector<TFleetBoard> listed;
  // AddExpireOptions offers no way to pick boards, so the choice stays empty and `true` turns it
  // into every board of the list.
  if (const int failed = LoadChosenBoards(send.boardsFile, send.choice, send.ini, true, listed); failed != kExitDone)
    return failed;
  TFleetStatusFile status;
  if (const int failed = ReadStatusOrFail(status); failed != kExitDone) return failed;
  std::vector<TTransferRecord> records;
  if (const int failed = ReadLogOrFail(records); failed != kExitDone) return failed;
  const std::time_t now = std::time(nullptr);

  std::vector<TFleetBoard> boards;
  // Owns the programs that the map points to; both must last until the send returns.
  std::vector<std::unique_ptr<fleet::TFleetProgram>> kept;
  FleetPrograms programs;
  std::vector<std::string> cleared;
  std::size_t problems = 0;
  for (const TFleetBoard& board : listed) {
    const auto found = status.overrides.find(board.name);
    if (found == status.overrides.end() || !OverrideEnded(found->second, now)) continue;
    const TBoardOverride& ended = found->second;
    auto program = std::make_unique<fleet::TFleetProgram>();
    // Preset for the case of an empty `previous`, where the load is never tried. When the load
    // does run and fails, its own reason replaces this text.
    std::string error = "what it held before the override is not known";
    if (ended.previous.empty() || !ProgramFromStore(ended.previous, FileOf(records, ended.previous), *program, error)) {
      // Trying again every minute would not bring it back: say so once and leave the board as it is.
      ++problems;
      Fail(kExitDone, board.name + ": the override ended but cannot be undone: " + error);
      cleared.push_back(board.name);
      continue;
    }
    boards.push_back(board);
    programs[board.name] = program.get();
    kept.push_back(std::move(program));
  }
  int sent = kExitDone;
  // When no ended override can be undone, the send is skipped altogether.
  if (!boards.empty()) {
    std::vector<TFleetResult> results;
    sent = SendFleetPrograms(send, boards, programs, "expire", &results);
    // A board that could not be reached keeps its override, so the next run tries again.
    for (const TFleetResult& result : results)
      if (result.ok) cleared.push_back(result.board);
  }
  // Comes before the send's exit code is returned, so that boards already restored are not sent
  // again next time. Say 3 overrides ended: one cannot be undone, one is sent and one fails. The
  // first two are cleared and the third stays for the next run.
  const int written = ClearOverrides(cleared);
  // A failed send is reported ahead of a failed write, and both ahead of the overrides that could
  // not be undone.
  if (sent != kExitDone) return sent;
  if (written != kExitDone) return written;
  return problems == 0 ? kExitDone : Fail(kExitFailed, std::to_string(problems) + " ended overrides cannot be undone");
}

// Names its options one by one instead of using AddFleetSendOptions, and leaves out --board,
// --group and --all.
void AddExpireOptions(CLI::App& command, FleetSendOptions& options) {
  command.add_option("--boards", options.boardsFile, "Board list (default: boards.json in the configuration folder)");
  command.add_option("--ini", options.ini, "Settings file (default: the editor's)");
  command.add_option("--jobs", options.jobs, "Lines served at the same time (default: every line, at most 64)")
      ->check(CLI::Range(1, fleet::kMaxFleetWorkers));
  AddWaitOption(command, options.waitSeconds);
  AddRetryOptions(command, options.retry);
  AddVerifyOption(command, options);
  command.add_flag("--json", options.json, "Print one JSON document");
}

// Each command gets its own options object, shared with its callback. `command` is reused for one
// after another, so its options must be added before it is pointed at the next.
void AddFleetHistoryCommands(CLI::App& app, Action& run) {
  // Runs after AddFleetCommand (registered commands are added in name order), which makes "fleet".
  CLI::App* fleetCommand = app.get_subcommand("fleet");

  auto history = std::make_shared<HistoryOptions>();
  auto* command = fleetCommand->add_subcommand("history", "List what a board held when, from the transfer log");
  command->add_option("--board", history->board, "The board's name")->required();
  command->add_flag("--json", history->json, "Print one JSON document");
  // The callback only stores the action in `run`; the inner lambda's share of the options keeps
  // them valid until it is called.
  command->callback([&run, history] { run = [history] { return RunHistory(*history); }; });

  auto rollback = std::make_shared<RollbackOptions>();
  command = fleetCommand->add_subcommand("rollback", "Send the chosen boards what each held at a moment");
  command->add_option("--to", rollback->to, "The moment, local time YYYY-MM-DDTHH:MM[:SS]")->required();
  command->add_flag("--dry-run", rollback->dryRun, "Send nothing: print what each board would get, or why not");
  AddFleetSendOptions(*command, rollback->send);
  AddVerifyOption(*command, rollback->send);
  command->callback([&run, rollback] { run = [rollback] { return RunRollback(*rollback); }; });

  // `override` has a special meaning only after a member function's declarator, so it is a legal
  // variable name here.
  auto override = std::make_shared<OverrideOptions>();
  command = fleetCommand->add_subcommand("override", "Send a string file now in place of the boards' own until a time");
  command->add_option("FILE", override->file, "String file")->required();
  command->add_option("--until", override->until, "The end, local time YYYY-MM-DDTHH:MM[:SS]")->required();
  command->add_option("--priority", override->priority, "An override of lower priority is refused while this is in force")
      ->check(CLI::Range(0, 1000000));
  AddFleetSendOptions(*command, override->send);
  AddVerifyOption(*command, override->send);
  command->callback([&run, override] { run = [override] { return RunOverride(*override); }; });

  auto expire = std::make_shared<ExpireOptions>();
  command = fleetCommand->add_subcommand("expire", "Give each board whose override has ended its previous program");
  AddExpireOptions(*command, expire->send);
  command->callback([&run, expire] { run = [expire] { return RunExpire(*expire); }; });
}

}  // namespace

BANVERO_CLI_COMMAND(AddFleetHistoryCommands);

}  // namespace banvero::cli
