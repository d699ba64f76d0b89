// banvero-cli fleet status: one row per board, worked out from the transfer
// log and the fleet's status file; nothing is sent to any board.
#include "CliFleetStatus.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/FillIn.h"
#include "CliFleetBoards.h"
#include "CliFleetSession.h"
#include "core/DeviceLibrary.h"
#include "core/FileIO.h"
#include "core/RegularFile.h"
#include "shell/FleetMetrics.h"
#include "shell/TransferLog.h"

namespace banvero::cli {

namespace {

// Works out where each chosen board stands and prints it as text rows or one JSON array.
// ShowStatus loads the board list, narrows it to the choice, reads the status file and hands both
// to FleetStatusRows, which joins them with the transfer log. Steps report through exit codes, and
// the first one other than kExitDone ends the command before any row is printed. The --failing
// filter comes last, on finished rows. WriteFleetMetrics takes the same rows and writes them to a
// file instead.
struct StatusOptions {
  std::string boardsFile;
  fleet::TBoardChoice choice;
  bool json = false;
  bool failing = false;
};

// An empty text becomes JSON null, so a reader can tell an absent value from a present one.
nlohmann::ordered_json OrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

// Each entry has the same keys in the order written here, except differences, which is added only
// when there are some. The end of an override is formatted only if an override is set; otherwise
// override_until is null.
nlohmann::ordered_json StatusJson(const TBoardStatus& row) {
  nlohmann::ordered_json entry = {{"board", row.board},
                                  {"sha256", OrNull(row.sha256)},
                                  {"state", row.state},
                                  {"expected_sha256", OrNull(row.expected)},
                                  {"last_ok", OrNull(row.lastOk)},
                                  {"last_failure", OrNull(row.lastFailure)},
                                  {"consecutive_failures", row.consecutiveFailures},
                                  {"override", OrNull(row.overrideSha256)},
                                  {"override_until",
                                   OrNull(row.overrideSha256.empty() ? "" : LogTimeText(row.overrideUntil))}};
  if (!row.differences.empty()) entry["differences"] = row.differences;
  return entry;
}

// substr clamps its length, so a shorter text comes back whole; a 64-digit SHA-256 is cut to its
// first 12 digits, which fill the 12-wide column.
std::string Short(const std::string& sha) { return sha.empty() ? "-" : sha.substr(0, 12); }
// Nineteen characters hold a date and time such as 2026-12-01 06:00:00; whatever follows them is
// dropped.
std::string Time(const std::string& time) { return time.empty() ? "-" : time.substr(0, 19); }

// The column widths are minimums: a board name over 24 characters is printed whole and pushes the
// later columns right. Override and differences have no column of their own and trail the line.
void PrintStatus(const TBoardStatus& row) {
  std::string extra;
  if (!row.overrideSha256.empty())
    extra = "  override " + Short(row.overrideSha256) + " until " + LogTimeText(row.overrideUntil).substr(0, 19);
  for (const std::string& difference : row.differences) extra += "  " + difference;
  std::printf("%-24s %-12s %-12s ok %-19s failed %-19s %3d%s\n", row.board.c_str(), row.state.c_str(),
              Short(row.sha256).c_str(), Time(row.lastOk).c_str(), Time(row.lastFailure).c_str(),
              row.consecutiveFailures, extra.c_str());
}

int ShowStatus(const StatusOptions& options) {
  const std::string file = options.boardsFile.empty() ? DefaultBoardsFile() : options.boardsFile;
  if (file.empty()) return Fail(kExitFailed, T("no board list: give --boards FILE"));
  const fleet::TBoardListResult list = fleet::LoadBoardList(file);
  if (!list.ok) return Fail(kExitBadInput, list.error);
  fleet::TBoardChoice choice = options.choice;
  // With neither names nor a group the choice becomes all boards, so giving no option means the
  // same as --all.
  if (choice.names.empty() && choice.group.empty()) choice.all = true;
  std::vector<fleet::TFleetBoard> boards;
  if (std::string error; !fleet::ChooseBoards(list.boards, choice, boards, error)) return Fail(kExitUsage, error);
  TFleetStatusFile status;
  if (const int failed = ReadStatusOrFail(status); failed != kExitDone) return failed;
  std::vector<TBoardStatus> rows;
  if (const int failed = FleetStatusRows(boards, status, rows); failed != kExitDone) return failed;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const TBoardStatus& row : rows) {
    // Skipped rows appear in neither form. With --json and nothing failing the output is an empty
    // array, and the exit code is kExitDone either way.
    if (options.failing && !IsFailing(row)) continue;
    if (options.json) all.push_back(StatusJson(row));
    else PrintStatus(row);
  }
  // By default dump throws on invalid UTF-8; the replace handler writes a replacement character
  // instead, so one odd byte does not lose the whole document.
  if (options.json) std::cout << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  return kExitDone;
}

void AddFleetStatusCommand(CLI::App& app, Action& run) {
  // Runs after AddFleetCommand (registered commands are added in name order), which makes "fleet".
  CLI::App* fleetCommand = app.get_subcommand("fleet");
  // Both lambdas below hold a copy of this pointer, because the action reads the options after
  // this function has returned.
  auto options = std::make_shared<StatusOptions>();
  auto* command = fleetCommand->add_subcommand("status", "Where each board stands, from the transfer log");
  command->add_option("--boards", options->boardsFile, "Board list (default: boards.json in the configuration folder)");
  auto* board = command->add_option("--board", options->choice.names, "A board by its name (may be repeated)");
  auto* group = command->add_option("--group", options->choice.group, "Every board of a group");
  auto* all = command->add_flag("--all", options->choice.all, "Every board of the list (the default)");
  auto* choice = command->add_option_group("boards", "Which boards");
  choice->add_option(board);
  choice->add_option(group);
  choice->add_option(all);
  // At most one of --board, --group and --all may be given; a repeated --board still counts as one
  // option.
  choice->require_option(0, 1);
  command->add_flag("--failing", options->failing, "Only the boards that drifted or cannot be reached");
  command->add_flag("--json", options->json, "Print one JSON document");
  command->callback([&run, options] { run = [options] { return ShowStatus(*options); }; });
}

}  // namespace

int FleetStatusRows(const std::vector<fleet::TFleetBoard>& boards, const TFleetStatusFile& status,
                    std::vector<TBoardStatus>& rows) {
  const std::string path = TransferLogPath();
  if (path.empty()) return Fail(kExitFailed, T("no transfer log: no home folder"));
  const TTransferLogRead log = ReadTransferLog(path, TTransferLogFilter{});
  if (!log.ok) return Fail(kExitFailed, log.error);
  std::vector<TStatusBoard> named;
  // Only the name and whether the board's library can be read back go into the computation, in the
  // order of boards.
  for (const fleet::TFleetBoard& board : boards) named.push_back({board.name, CanReadDevice(board.library)});
  rows = ComputeFleetStatus(named, log.records, status, std::time(nullptr));
  return kExitDone;
}

// The text is built in full before the file is touched; a failed write is reported and returns
// kExitFailed.
int WriteFleetMetrics(const std::string& file, const std::vector<TBoardStatus>& rows) {
  const std::string text = FleetMetricsText(rows);
  if (!WriteFileAtomically(file, text.data(), text.size()))
    return Fail(kExitFailed, FillIn(T("cannot write the metrics: %1"), {CannotWriteText(file)}));
  return kExitDone;
}

BANVERO_CLI_COMMAND(AddFleetStatusCommand);

}  // namespace banvero::cli
