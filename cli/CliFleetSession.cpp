/*
 * Runs read-backs and repairs over many boards and records their outcomes. The constructor
 * prepares one shared request with the settings, the stop object and the line sharing. Check and
 * Repair each build a job per board and a report function around it and pass both to Run, which
 * hands them to RunFleet. Jobs do the device work; reports write the transfer log and, for checks,
 * the caller's status object. Failures to store or log are reported without ending the run.
 */
#include "CliFleetSession.h"

#include <ctime>
#include <map>
#include <mutex>

#include "CliCommon.h"
#include "CliFleetBoards.h"
#include "CliSettings.h"
#include "StopSignals.h"
#include "shell/ContentStore.h"
#include "shell/FleetStatusFile.h"
#include "shell/MessageCatalogue.h"
#include "shell/TransferLog.h"

namespace banvero::cli {

namespace {

// Sets only what a check and a repair have in common; the callers add the time, hash or file
// themselves.
TTransferRecord RecordOf(const fleet::TFleetResult& result, const char* command) {
  TTransferRecord record;
  record.source = "fleet";
  record.command = command;
  record.board = result.board;
  record.port = result.port;
  record.address = result.address;
  record.ok = result.ok;
  record.message = result.message;
  record.confirmed = result.confirmed;
  record.bytes = result.bytes;
  record.seconds = result.seconds;
  return record;
}

// What the board holds, by hash: the expected program when it matched, else
// its own program, kept in the store so it can be looked at later.
std::string HeldSha(const fleet::TBoardCheck& check, const std::string& expectedSha) {
  if (check.state == fleet::kInSync) return expectedSha;
  if (!check.held) return {};
  std::string sha;
  std::string error;
  if (!StoreContent(ContentStoreFolder(), check.heldBytes, sha, error)) Fail(kExitDone, error);
  return sha;
}

// The log line and the status note of one read-back. A board that was never
// asked (its library cannot be read) gets neither.
void NoteCheck(const fleet::TBoardCheck& check, const std::string& expectedSha, TFleetStatusFile& status) {
  const bool asked = check.result.ok || check.state == fleet::kUnreachable;
  if (!asked) return;
  TTransferRecord record = RecordOf(check.result, "check");
  record.time = LogTimeText(std::time(nullptr));
  record.sha256 = HeldSha(check, expectedSha);
  // Replaces the board's earlier note, and comes before logging so that a failed log write does
  // not lose it.
  status.checks[check.result.board] = {record.time, check.state, record.sha256, check.differences};
  if (std::string error; !LogTransfer(record, error)) Fail(kExitDone, error);
}

}  // namespace

void AddFleetRunOptions(CLI::App& command, FleetRunOptions& options) {
  // At most one way of choosing may be given; none is accepted too and means every board.
  AddBoardChoiceOptions(command, options.boardsFile, options.choice, "Every board of the list (the default)")
      ->require_option(0, 1);
  command.add_option("--ini", options.ini, "Settings file (default: the editor's)");
  AddJobsOption(command, options.jobs);
  AddWaitOption(command, options.waitSeconds);
  command.add_flag("--json", options.json, "Print one JSON document");
}

// request_ points at settings_ and at the object stop_ owns, so the session must stay where it was
// built. request_.program is left for Repair to fill in on a copy.
FleetSession::FleetSession(const FleetRunOptions& options)
    : options_(options), settings_(CliSettingsFile(options.ini)) {
  request_.command = fleet::TFleetCommand::Program;
  // Asks for a read-back after a repair, which RunReconcile needs to see confirmed before it calls
  // a board repaired.
  request_.verify = true;
  request_.settings = &settings_;
  request_.messageText = [](int number) { return BuildNumberedMessage(static_cast<unsigned>(number), {}).text; };
  fleet::PrepareFleetTransfers();
  // Ctrl+C or a service stop: no board starts after it, and every board still gets its result.
  CatchStopSignals();
  stop_ = std::make_unique<fleet::TFleetStop>([] { return StopSignal() != 0; });
  request_.stop = stop_.get();
  request_.sharing = CliLineSharing(options.waitSeconds);
}

// RunFleet deals in boards while the jobs need items, so byName leads back from one to the other.
// Its pointers reach into the caller's items. Names must be unique: with two items of the same
// name, both jobs would get the later one.
template <typename Job>
std::vector<fleet::TFleetResult> FleetSession::Run(const std::vector<FleetCheckItem>& items, const Job& job,
                                                   const fleet::TFleetReport& report) {
  std::vector<fleet::TFleetBoard> boards;
  std::map<std::string, const FleetCheckItem*> byName;
  for (const FleetCheckItem& item : items) {
    boards.push_back(item.board);
    byName[item.board.name] = &item;
  }
  auto portKey = [this](const fleet::TFleetBoard& board) { return fleet::FleetPortKey(board, &settings_); };
  // Using at() only reads the map, so jobs on several workers can look up their items without a
  // lock.
  auto run = [&](const fleet::TFleetBoard& board) { return job(*byName.at(board.name)); };
  return fleet::RunFleet(boards, run, report, options_.jobs, portKey, stop_.get());
}

std::vector<fleet::TBoardCheck> FleetSession::Check(const std::vector<FleetCheckItem>& items,
                                                    TFleetStatusFile& status) {
  std::mutex guard;
  std::map<std::string, fleet::TBoardCheck> found;
  auto job = [&](const FleetCheckItem& item) {
    // Done before the lock is taken, so a slow read-back on one line does not hold up the others.
    fleet::TBoardCheck check = fleet::CheckBoard(item.board, request_, item.expected);
    const std::lock_guard<std::mutex> lock(guard);
    found[item.board.name] = check;
    return check.result;
  };
  std::map<std::string, std::string> expectedSha;
  for (const FleetCheckItem& item : items) expectedSha[item.board.name] = item.expectedSha;
  // Reports come one at a time, each after its board's job: the check is in `found` by then.
  auto report = [&](const fleet::TFleetResult& result) {
    // Other boards' jobs may be adding to found while this report looks up its own board.
    const std::lock_guard<std::mutex> lock(guard);
    if (const auto check = found.find(result.board); check != found.end())
      NoteCheck(check->second, expectedSha[result.board], status);
  };
  const std::vector<fleet::TFleetResult> results = Run(items, job, report);
  std::vector<fleet::TBoardCheck> checks;
  for (const fleet::TFleetResult& result : results) {
    if (const auto check = found.find(result.board); check != found.end()) {
      checks.push_back(check->second);
      continue;
    }
    // A board a stop kept from starting.
    fleet::TBoardCheck skipped;
    skipped.result = result;
    skipped.state = fleet::kUnknown;
    checks.push_back(skipped);
  }
  return checks;
}

std::vector<fleet::TFleetResult> FleetSession::Repair(const std::vector<FleetCheckItem>& items) {
  std::map<std::string, const fleet::TFleetProgram*> programs;
  for (const FleetCheckItem& item : items) programs[item.board.name] = item.expected;
  auto job = [this](const FleetCheckItem& item) {
    // Each job works on its own copy, since jobs can run at once and the program differs by board.
    fleet::TFleetRequest request = request_;
    request.program = item.expected;
    return fleet::RunBoardTransfer(item.board, request);
  };
  auto report = [&programs](const fleet::TFleetResult& result) {
    TTransferRecord record = RecordOf(result, "program");
    const fleet::TFleetProgram* program = programs[result.board];
    record.file = program->file;
    if (std::string error; !LogTransfer(record, error, &program->bytes)) Fail(kExitDone, error);
  };
  return Run(items, job, report);
}

int FleetSession::Interrupted() const {
  const int signal = StopSignal();
  return signal == 0 ? kExitDone : StopSignalExitCode(signal);
}

int ReadStatusOrFail(TFleetStatusFile& status) {
  std::string error;
  // RunReconcile calls this before a board is asked and later writes the same object back, so it
  // ends the run if the earlier notes cannot be read.
  if (!ReadFleetStatusFile(FleetStatusPath(), status, error)) return Fail(kExitFailed, error);
  return kExitDone;
}

}  // namespace banvero::cli
