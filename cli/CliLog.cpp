// banvero-cli log: prints the transfer log, optionally for one board or port
// and from a moment on.
#include <cctype>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "shell/TransferLog.h"
#include "core/FillIn.h"

namespace banvero::cli {

namespace {

// Prints the records of a transfer log as text lines or one JSON array. ShowLog turns the options
// into a filter, with ParseSince working out the start time, and ReadTransferLog returns the
// matching records together with a count of damaged lines. Those lines are mentioned at the end
// but do not make the command fail.
struct LogOptions {
  std::string board;
  std::string since;
  std::string file;
  bool json = false;
};

// "7d", "12h", "30m" back from now, or a local time "YYYY-MM-DD[ HH:MM[:SS]]" (also with 'T' and an offset).
bool ParseSince(const std::string& text, std::time_t& since) {
  // A leading digit and a trailing unit letter mark a span back from now; other text goes to
  // ParseLogTime. The cast is needed because isdigit is undefined for negative char values.
  if (text.size() >= 2 && std::isdigit(static_cast<unsigned char>(text[0])) &&
      (text.back() == 'd' || text.back() == 'h' || text.back() == 'm')) {
    const std::string digits = text.substr(0, text.size() - 1);
    // Six digits at most keep std::stol within range, and the digit check refuses a mix such as
    // 1x2d.
    if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const long unit = text.back() == 'd' ? 86400 : text.back() == 'h' ? 3600 : 60;
    // For 12h this is now minus 12 * 3600 = 43200 seconds.
    since = std::time(nullptr) - std::stol(digits) * unit;
    return true;
  }
  return ParseLogTime(text, since);
}

// The record's own JSON text is parsed back, so the fields are defined in one place, and
// ordered_json keeps their order.
nlohmann::ordered_json RecordJson(const TTransferRecord& record) {
  return nlohmann::ordered_json::parse(TransferRecordJson(record));
}

void PrintRecord(const TTransferRecord& record) {
  // A record without a board name is shown by its port alone; otherwise the port follows in
  // brackets.
  std::string where = record.board.empty() ? record.port : record.board + " (" + record.port + ")";
  where += " address " + std::to_string(record.address);
  std::string line = record.time.substr(0, 19) + "  " + record.command + "  " + where + "  " +
                     (record.ok ? "ok" : "FAILED");
  if (!record.file.empty()) line += "  " + record.file;
  if (!record.sha256.empty()) line += " sha256:" + record.sha256.substr(0, 12);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "  %.2f s", record.seconds);
  line += seconds;
  // An attempt of 0 is left out, as are an empty file, hash and message, so the end of the line
  // varies from record to record.
  if (record.attempt > 0) line += "  attempt " + std::to_string(record.attempt);
  if (!record.message.empty()) line += "  " + record.message;
  std::printf("%s\n", line.c_str());
}

int ShowLog(const LogOptions& options) {
  TTransferLogFilter filter;
  filter.board = options.board;
  if (!options.since.empty()) {
    // hasSince is set only after the text has parsed; a bad time ends the command before the log
    // is read.
    if (!ParseSince(options.since, filter.since))
      return Fail(kExitUsage, "--since takes a time such as 2026-12-01 or \"2026-12-01 06:00\", or 7d, 12h, 30m");
    filter.hasSince = true;
  }
  const std::string path = options.file.empty() ? TransferLogPath() : options.file;
  if (path.empty()) return Fail(kExitFailed, T("no transfer log: no home folder"));
  const TTransferLogRead read = ReadTransferLog(path, filter);
  if (!read.ok) return Fail(kExitFailed, read.error);
  if (options.json) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const TTransferRecord& record : read.records) all.push_back(RecordJson(record));
    std::cout << all.dump(2) << '\n';
  } else {
    for (const TTransferRecord& record : read.records) PrintRecord(record);
  }
  // Fail is called here only for its message: its result is dropped, and the command still returns
  // kExitDone.
  if (read.damagedLines > 0) {
    Fail(kExitDone, FillIn(T("%1 damaged line(s) in %2 were skipped"), {std::to_string(read.damagedLines), path}));
  }
  return kExitDone;
}

}  // namespace

void AddLogCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<LogOptions>();
  auto* command = app.add_subcommand("log", "Print the transfer log");
  command->add_option("--board", options->board, "Only this board (a name of the board list, or a port)");
  command->add_option("--since", options->since, "Only from this time on: YYYY-MM-DD[ HH:MM[:SS]], or 7d, 12h, 30m");
  command->add_option("--file", options->file, "Another log file (default: transfers.log in the state folder)");
  command->add_flag("--json", options->json, "Print one JSON document");
  command->callback([&run, options] { run = [options] { return ShowLog(*options); }; });
}

BANVERO_CLI_COMMAND(AddLogCommand);

}  // namespace banvero::cli
