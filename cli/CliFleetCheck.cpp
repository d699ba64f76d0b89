// banvero-cli fleet check: reads back every chosen board that can be read,
// compares it with what it should hold and notes what it found, optionally
// writing the fleet's metrics for a monitoring system to collect.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/FillIn.h"
#include "CliFleetBoards.h"
#include "CliFleetSession.h"
#include "CliFleetStatus.h"
#include "shell/ContentStore.h"
#include "shell/FleetStatusFile.h"

namespace banvero::cli {

namespace {

struct CheckOptions {
  FleetRunOptions run;
  // Empty means that no metrics file is written.
  std::string metrics;
};

// The seconds are rounded to milliseconds by adding a half and cutting off: 1.23456 becomes
// 1235.06, then 1235, and is written as 1.235.
nlohmann::ordered_json CheckJson(const fleet::TBoardCheck& check, const TBoardStatus& row) {
  // A default-constructed value is JSON null, so an unknown hash shows as null and not as an empty
  // string.
  const nlohmann::ordered_json held = row.sha256.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(row.sha256);
  return {{"board", check.result.board}, {"port", check.result.port},  {"address", check.result.address},
          {"state", check.state},        {"ok", check.result.ok},      {"message", check.result.message},
          {"differences", check.differences}, {"sha256", held},
          {"seconds", static_cast<double>(static_cast<long long>(check.result.seconds * 1000 + 0.5)) / 1000}};
}

void PrintCheck(const fleet::TBoardCheck& check) {
  std::printf("%-12s %-24s %s\n", check.state.c_str(), check.result.board.c_str(), check.result.message.c_str());
  // Starts at the second difference; the first gets no line of its own here, while the JSON form
  // carries them all. With none or one the loop does not run.
  for (std::size_t i = 1; i < check.differences.size(); ++i)
    std::printf("%-12s %-24s %s\n", "", "", check.differences[i].c_str());
  std::fflush(stdout);
}

// The program each board should hold, from the store; `programs` owns them.
std::vector<FleetCheckItem> Expected(const std::vector<fleet::TFleetBoard>& boards,
                                     const std::vector<TBoardStatus>& rows,
                                     std::vector<std::unique_ptr<fleet::TFleetProgram>>& programs) {
  // Item i belongs to board i and takes its expected hash from row i, so both vectors must have
  // the same order and length.
  std::vector<FleetCheckItem> items;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    FleetCheckItem item{boards[i], nullptr, rows[i].expected};
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A program that cannot be loaded does not stop the check. Fail is called for its message
    // alone, and the cleared hash leaves the board to be read without a comparison.
    if (!item.expectedSha.empty() && !LoadContent(ContentStoreFolder(), item.expectedSha, bytes, error)) {
      Fail(kExitDone, FillIn(T("%1: not compared with what it should hold: %2"), {boards[i].name, error}));
      item.expectedSha.clear();
    } else if (!item.expectedSha.empty()) {
      // The items keep plain pointers to these programs. Each sits in its own allocation, so the
      // pointers stay good when the vector grows, but the vector must outlive the check.
      programs.push_back(std::make_unique<fleet::TFleetProgram>(
          fleet::FleetProgramOf("sha256 " + item.expectedSha.substr(0, 12), std::move(bytes))));
      item.expected = programs.back().get();
    }
    items.push_back(item);
  }
  return items;
}

// The rows are built twice from one status: first to learn what each board should hold, then, once
// Check has been given that status, for the report and the metrics.
int RunCheck(const CheckOptions& options) {
  std::vector<fleet::TFleetBoard> boards;
  const FleetRunOptions& run = options.run;
  if (const int failed = LoadChosenBoards(run.boardsFile, run.choice, run.ini, true, boards); failed != kExitDone)
    return failed;
  TFleetStatusFile status;
  if (const int failed = ReadStatusOrFail(status); failed != kExitDone) return failed;
  std::vector<TBoardStatus> before;
  if (const int failed = FleetStatusRows(boards, status, before); failed != kExitDone) return failed;
  std::vector<std::unique_ptr<fleet::TFleetProgram>> programs;
  const std::vector<FleetCheckItem> items = Expected(boards, before, programs);

  FleetSession session(run);
  const std::vector<fleet::TBoardCheck> checks = session.Check(items, status);
  // A status that cannot be written is reported but does not change the exit code; the results
  // still get printed.
  if (std::string error; !WriteFleetStatusFile(FleetStatusPath(), status, error)) Fail(kExitDone, error);
  std::vector<TBoardStatus> after;
  if (const int failed = FleetStatusRows(boards, status, after); failed != kExitDone) return failed;

  std::size_t failing = 0;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < checks.size(); ++i) {
    // Only these two states make the command fail; a board in another state is listed and leaves
    // the exit code alone.
    if (checks[i].state == fleet::kDrifted || checks[i].state == fleet::kUnreachable) ++failing;
    if (run.json) all.push_back(CheckJson(checks[i], after[i]));
    else PrintCheck(checks[i]);
  }
  if (run.json) std::cout << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  // Written before the exit code is settled, so drifted boards or an interruption still leave a
  // file. A failure to write it outranks both.
  if (!options.metrics.empty()) {
    if (const int failed = WriteFleetMetrics(options.metrics, after); failed != kExitDone) return failed;
  }
  // Tested ahead of the failing count, because after an interruption the count may not cover every
  // board.
  if (const int interrupted = session.Interrupted(); interrupted != kExitDone)
    return Fail(interrupted, T("interrupted by a signal; not every board was checked"));
  if (failing > 0) {
    return Fail(kExitFailed, FillIn(T("%1 of %2 boards drifted or cannot be reached"),
                                 {std::to_string(failing), std::to_string(checks.size())}));
  }
  return kExitDone;
}

void AddFleetStatusCheckCommand(CLI::App& app, Action& run) {
  // Runs after AddFleetCommand (registered commands are added in name order), which makes "fleet".
  CLI::App* fleetCommand = app.get_subcommand("fleet");
  auto options = std::make_shared<CheckOptions>();
  auto* command = fleetCommand->add_subcommand(
      "check", "Read back the chosen boards and compare each with what it should hold (nothing is sent)");
  AddFleetRunOptions(*command, options->run);
  command->add_option("--metrics", options->metrics, "Write the boards' figures to FILE for a metrics collector");
  // Parsing only stores the action. The lambda holds a share of the options, which keeps them
  // alive after this function has returned.
  command->callback([&run, options] { run = [options] { return RunCheck(*options); }; });
}

}  // namespace

BANVERO_CLI_COMMAND(AddFleetStatusCheckCommand);

}  // namespace banvero::cli
