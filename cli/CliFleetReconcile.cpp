// banvero-cli fleet reconcile: compares each chosen board with the program a
// desired-state file names for it and, with --repair, sends the drifted
// boards their program again, reporting a repair only once it reads back equal.
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/FillIn.h"
#include "CliFleetBoards.h"
#include "CliFleetSession.h"
#include "shell/ContentStore.h"
#include "shell/FleetStatusFile.h"
#include "device/fleet/DesiredPrograms.h"

namespace banvero::cli {

namespace {

// A state of this command's own; RunReconcile accepts it beside in sync when it counts the boards
// that are behind.
constexpr const char* kRepaired = "repaired";

struct ReconcileOptions {
  FleetRunOptions run;
  std::string desired;
  bool repair = false;
};

// One board's row of output, looked up by board name. Plan creates it, the check fills in state,
// message and differences, and Repair may rewrite them.
struct BoardOutcome {
  std::string board;
  std::string state;
  std::string message;
  std::vector<std::string> differences;
  std::string program;  // the desired file, "" when none is named
  std::string sha256;
};

// Each distinct desired file read once; the store keeps its bytes for later checks.
class DesiredFiles {
 public:
  // Reads and stores a file on its first use and answers from the maps after that. The returned
  // program stays owned by this object, which must therefore outlive the items that point to it.
  // If loading fails, nothing is added to programs_ and null is returned.
  const fleet::TFleetProgram* Load(const std::string& file, std::string& sha, std::string& error) {
    auto found = programs_.find(file);
    if (found == programs_.end()) {
      auto program = std::make_unique<fleet::TFleetProgram>();
      if (!fleet::LoadFleetProgram(file, *program, error)) return nullptr;
      // A failed store is reported but does not stop the run: the program is in memory and can
      // still be compared and sent.
      if (!StoreContent(ContentStoreFolder(), program->bytes, shas_[file], error)) Fail(kExitDone, error);
      found = programs_.emplace(file, std::move(program)).first;
    }
    sha = shas_[file];
    return found->second.get();
  }

 private:
  std::map<std::string, std::unique_ptr<fleet::TFleetProgram>> programs_;
  std::map<std::string, std::string> shas_;
};

nlohmann::ordered_json OutcomeJson(const BoardOutcome& outcome) {
  return {{"board", outcome.board},
          {"state", outcome.state},
          {"message", outcome.message},
          {"differences", outcome.differences},
          {"program", outcome.program.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(outcome.program)},
          {"sha256", outcome.sha256.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(outcome.sha256)}};
}

void PrintOutcome(const BoardOutcome& outcome) {
  std::printf("%-12s %-24s %s\n", outcome.state.c_str(), outcome.board.c_str(), outcome.message.c_str());
  // Starts at 1, so the first difference gets no row of its own here, though the JSON lists it.
  for (std::size_t i = 1; i < outcome.differences.size(); ++i)
    std::printf("%-12s %-24s %s\n", "", "", outcome.differences[i].c_str());
  std::fflush(stdout);
}

// The boards with their desired programs; boards without one are outcomes already.
int Plan(const ReconcileOptions& options, const std::vector<fleet::TFleetBoard>& boards, DesiredFiles& files,
         std::vector<FleetCheckItem>& items, std::map<std::string, BoardOutcome>& outcomes) {
  if (int failed = kExitDone; !RegularFileOrFail(options.desired, failed)) return failed;
  fleet::TDesiredPrograms desired;
  if (std::string error; !fleet::LoadDesiredPrograms(options.desired, desired, error))
    return Fail(kExitBadInput, error);
  for (const fleet::TFleetBoard& board : boards) {
    BoardOutcome& outcome = outcomes[board.name];
    outcome.board = board.name;
    std::string error;
    if (!fleet::DesiredProgramFor(board, desired, outcome.program, error))
      return Fail(kExitBadInput, board.name + ": " + error);
    // An empty name is no error here. The board gets no item, so it is neither read nor repaired,
    // and its state makes RunReconcile count it as behind.
    if (outcome.program.empty()) {
      outcome.state = fleet::kUnknown;
      outcome.message = "no program is named for it in " + options.desired;
      continue;
    }
    const fleet::TFleetProgram* program = files.Load(outcome.program, outcome.sha256, error);
    // One file that cannot be loaded ends the command before a session exists or a board has been
    // asked.
    if (program == nullptr) return Fail(kExitFailed, error);
    items.push_back({board, program, outcome.sha256});
  }
  return kExitDone;
}

void Repair(FleetSession& session, const std::vector<FleetCheckItem>& items,
            std::map<std::string, BoardOutcome>& outcomes) {
  std::vector<FleetCheckItem> drifted;
  for (const FleetCheckItem& item : items)
    if (outcomes[item.board.name].state == fleet::kDrifted) drifted.push_back(item);
  if (drifted.empty()) return;
  for (const fleet::TFleetResult& result : session.Repair(drifted)) {
    BoardOutcome& outcome = outcomes[result.board];
    // Only a read-back that matched proves the board now holds its program.
    if (result.ok && result.confirmed == "read-back") {
      outcome.state = kRepaired;
      outcome.message = "repaired: " + result.message;
      outcome.differences.clear();
    } else {
      // The state stays drifted and the differences stay listed, so the board still counts as
      // behind.
      outcome.message = "repair failed: " + result.message;
    }
  }
}

// The board list, the desired programs and the status file are read first, so bad input ends the
// run before a board is asked. Then come the check, the optional repair, the status file and the
// output, and the exit code is chosen last.
int RunReconcile(const ReconcileOptions& options) {
  const FleetRunOptions& run = options.run;
  std::vector<fleet::TFleetBoard> boards;
  if (const int failed = LoadChosenBoards(run.boardsFile, run.choice, run.ini, true, boards); failed != kExitDone)
    return failed;
  DesiredFiles files;
  std::vector<FleetCheckItem> items;
  std::map<std::string, BoardOutcome> outcomes;
  if (const int failed = Plan(options, boards, files, items, outcomes); failed != kExitDone) return failed;
  TFleetStatusFile status;
  if (const int failed = ReadStatusOrFail(status); failed != kExitDone) return failed;

  FleetSession session(run);
  for (const fleet::TBoardCheck& check : session.Check(items, status)) {
    BoardOutcome& outcome = outcomes[check.result.board];
    outcome.state = check.state;
    outcome.message = check.result.message;
    outcome.differences = check.differences;
  }
  if (options.repair && session.Interrupted() == kExitDone) Repair(session, items, outcomes);
  // Written after an interruption too, so the notes of finished checks are kept. A failed write is
  // reported without changing the exit code.
  if (std::string error; !WriteFleetStatusFile(FleetStatusPath(), status, error)) Fail(kExitDone, error);

  std::size_t behind = 0;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  // Walks boards and not outcomes: the map is sorted by name, while the output follows the order
  // of the list.
  for (const fleet::TFleetBoard& board : boards) {
    const BoardOutcome& outcome = outcomes[board.name];
    // Drifted, unreachable and unknown boards all count: with 3 in sync, 1 repaired and 1
    // unreachable out of 5, behind is 1 and the command fails.
    if (outcome.state != fleet::kInSync && outcome.state != kRepaired) ++behind;
    if (run.json) all.push_back(OutcomeJson(outcome));
    else PrintOutcome(outcome);
  }
  if (run.json) std::cout << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  // Tested before behind, so an interrupted run returns the signal's exit code even when boards
  // are out of sync.
  if (const int interrupted = session.Interrupted(); interrupted != kExitDone)
    return Fail(interrupted, T("interrupted by a signal; not every board was reconciled"));
  if (behind > 0)
    return Fail(kExitFailed,
                std::to_string(behind) + " of " + std::to_string(boards.size()) + " boards are not in sync");
  return kExitDone;
}

void AddFleetReconcileCommand(CLI::App& app, Action& run) {
  // Runs after AddFleetCommand (registered commands are added in name order), which makes "fleet".
  CLI::App* fleetCommand = app.get_subcommand("fleet");
  // Shared because parsing fills the options after this function has returned, and the stored
  // action reads them later still.
  auto options = std::make_shared<ReconcileOptions>();
  auto* command = fleetCommand->add_subcommand(
      "reconcile", "Compare the chosen boards with the programs a desired-state file names");
  command->add_option("--desired", options->desired,
                      "JSON {\"groups\": {NAME: FILE}, \"boards\": {NAME: FILE}}; a board's own entry wins")
      ->required();
  command->add_flag("--repair", options->repair,
                    "Send each drifted board its program again and read it back");
  AddFleetRunOptions(*command, options->run);
  // The callback only stores the action in run, which is captured by reference and must outlive
  // the parse.
  command->callback([&run, options] { run = [options] { return RunReconcile(*options); }; });
}

}  // namespace

BANVERO_CLI_COMMAND(AddFleetReconcileCommand);

}  // namespace banvero::cli
