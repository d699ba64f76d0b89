#include "CliFleetPlan.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "device/fleet/FleetPlan.h"
#include "device/fleet/FleetRunner.h"
#include "device/fleet/WirePlan.h"
#include "shell/TransferLog.h"

namespace banvero::cli {

namespace {

using fleet::TFleetBoard;
using nlohmann::ordered_json;

// How earlier runs' durations compared with what was predicted for them.
struct Earlier {
  int runs = 0;
  double ratio = 0;  // median of took / predicted
  double least = 0;
  double most = 0;
  double lastSeconds = 0;
  double lastPredicted = 0;
};

Earlier Compare(const std::vector<const TTransferRecord*>& records) {
  Earlier earlier;
  std::vector<double> ratios;
  for (const TTransferRecord* record : records) ratios.push_back(record->seconds / record->predicted);
  if (ratios.empty()) return earlier;
  earlier.runs = static_cast<int>(ratios.size());
  earlier.lastSeconds = records.back()->seconds;
  earlier.lastPredicted = records.back()->predicted;
  std::sort(ratios.begin(), ratios.end());
  const std::size_t middle = ratios.size() / 2;
  earlier.ratio = ratios.size() % 2 == 1 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
  earlier.least = ratios.front();
  earlier.most = ratios.back();
  return earlier;
}

// Group programs that went through at the first attempt and carry a prediction: their time is the transfer's own.
std::vector<TTransferRecord> ComparableRuns(const std::string& logPath, int& damaged) {
  std::vector<TTransferRecord> runs;
  const TTransferLogRead log = ReadTransferLog(logPath, {});
  damaged = log.damagedLines;
  for (const TTransferRecord& record : log.records) {
    if (record.command == "program" && record.source == "fleet" && record.ok && record.attempt <= 1 &&
        record.predicted > 0 && record.seconds > 0)
      runs.push_back(record);
  }
  return runs;
}

double Rounded(double value) { return static_cast<double>(static_cast<long long>(value * 1000 + 0.5)) / 1000; }

ordered_json EarlierJson(const Earlier& earlier) {
  if (earlier.runs == 0) return nullptr;
  return {{"runs", earlier.runs},         {"ratio", Rounded(earlier.ratio)},
          {"least", Rounded(earlier.least)}, {"most", Rounded(earlier.most)},
          {"last_seconds", Rounded(earlier.lastSeconds)}, {"last_predicted", Rounded(earlier.lastPredicted)}};
}

std::string EarlierText(const Earlier& earlier) {
  if (earlier.runs == 0) return "no earlier run to compare";
  char text[160];
  std::snprintf(text, sizeof text, "earlier: %d run%s took %.2fx the prediction (last %.2f s for %.2f s predicted)",
                earlier.runs, earlier.runs == 1 ? "" : "s", earlier.ratio, earlier.lastSeconds, earlier.lastPredicted);
  return text;
}

std::string EndText(double seconds) {
  return LogTimeText(std::time(nullptr) + static_cast<std::time_t>(seconds + 0.999));
}

}  // namespace

std::map<std::string, double> PredictedSeconds(const std::vector<TFleetBoard>& boards,
                                               const fleet::TFleetProgram& program, const TSettingsSource* settings) {
  std::map<std::string, double> predicted;
  for (const TFleetBoard& board : boards) {
    const fleet::TBoardPrediction prediction = fleet::PredictProgram(board, program, settings);
    if (prediction.ok) predicted[board.name] = prediction.seconds;
  }
  return predicted;
}

int PrintFleetPlan(const FleetPlanRequest& request) {
  const std::vector<TFleetBoard>& boards = *request.boards;
  std::vector<fleet::TBoardPrediction> predictions;
  std::vector<std::string> lineOfBoard;
  std::vector<double> seconds;
  for (const TFleetBoard& board : boards) {
    predictions.push_back(fleet::PredictProgram(board, *request.program, request.settings));
    lineOfBoard.push_back(request.lineKey ? request.lineKey(board) : board.port);
    seconds.push_back(predictions.back().seconds);
  }
  std::size_t lineCount = 0;
  {
    std::vector<std::string> distinct = lineOfBoard;
    std::sort(distinct.begin(), distinct.end());
    lineCount = static_cast<std::size_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
  }
  const int workers = fleet::FleetWorkerCount(lineCount, request.jobs);
  const std::vector<fleet::TLinePlan> lines = fleet::ScheduleLines(lineOfBoard, seconds, workers);
  const double total = fleet::PlannedSeconds(lines);

  int damaged = 0;
  const std::vector<TTransferRecord> runs = ComparableRuns(request.logPath, damaged);
  std::vector<const TTransferRecord*> all;
  for (const TTransferRecord& run : runs) all.push_back(&run);
  const Earlier overall = Compare(all);
  auto earlierOf = [&runs](const TFleetBoard& board) {
    std::vector<const TTransferRecord*> own;
    for (const TTransferRecord& run : runs)
      if (run.board == board.name) own.push_back(&run);
    return Compare(own);
  };

  if (request.json) {
    ordered_json out = {{"file", request.program->file}, {"boards", boards.size()}, {"workers", workers}};
    ordered_json lineList = ordered_json::array();
    for (const fleet::TLinePlan& line : lines) {
      ordered_json entries = ordered_json::array();
      for (const std::size_t index : line.boards) {
        const TFleetBoard& board = boards[index];
        const fleet::TBoardPrediction& prediction = predictions[index];
        ordered_json entry = {{"board", board.name}, {"address", board.address}, {"library", board.library}};
        if (!prediction.ok) {
          entry["error"] = prediction.error;
        } else {
          entry["bytes"] = prediction.bytes;
          entry["baud"] = prediction.baud;
          entry["seconds"] = Rounded(prediction.seconds);
        }
        entry["earlier"] = EarlierJson(earlierOf(board));
        entries.push_back(entry);
      }
      lineList.push_back({{"line", boards[line.boards.front()].port},
                          {"start", Rounded(line.start)},
                          {"seconds", Rounded(line.seconds)},
                          {"end", EndText(line.start + line.seconds)},
                          {"boards", entries}});
    }
    out["lines"] = lineList;
    out["seconds"] = Rounded(total);
    out["end"] = EndText(total);
    out["earlier"] = EarlierJson(overall);
    if (overall.runs > 0) out["corrected_end"] = EndText(total * overall.ratio);
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return kExitDone;
  }

  std::printf("plan for %s: %zu boards on %zu lines, %d at a time; nothing is sent\n", request.program->file.c_str(),
              boards.size(), lines.size(), workers);
  for (const fleet::TLinePlan& line : lines) {
    const std::string& port = boards[line.boards.front()].port;
    std::printf("line %s: starts +%.2f s, takes %.2f s, ends %s\n", port.c_str(), line.start, line.seconds,
                EndText(line.start + line.seconds).c_str());
    for (const std::size_t index : line.boards) {
      const TFleetBoard& board = boards[index];
      const fleet::TBoardPrediction& prediction = predictions[index];
      if (!prediction.ok) {
        std::printf("  %-24s address %-3d not sent: %s\n", board.name.c_str(), board.address, prediction.error.c_str());
        continue;
      }
      std::printf("  %-24s address %-3d %8lld bytes at %6d bit/s %7.2f s  %s\n", board.name.c_str(), board.address,
                  prediction.bytes, prediction.baud, prediction.seconds, EarlierText(earlierOf(board)).c_str());
    }
  }
  std::printf("predicted end: %s, %.2f s from now\n", EndText(total).c_str(), total);
  if (overall.runs == 0) {
    std::printf("earlier predictions: none in the transfer log yet\n");
  } else {
    std::printf("earlier predictions: %d runs took %.2fx the predicted time (median; %.2fx to %.2fx); "
                "corrected end %s\n",
                overall.runs, overall.ratio, overall.least, overall.most, EndText(total * overall.ratio).c_str());
  }
  if (damaged > 0) Fail(kExitDone, std::to_string(damaged) + " damaged lines of the transfer log were skipped");
  return kExitDone;
}

}  // namespace banvero::cli
