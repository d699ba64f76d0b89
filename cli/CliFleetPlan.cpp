/*
 * Predicts how long sending one program to a set of boards will take and prints the schedule as
 * text or JSON. MakePlan does the work first: it predicts each board, groups the boards into
 * lines, spreads the lines over the workers and reads the transfer log for earlier runs. The
 * printing functions then only format the resulting Plan. Its per-board vectors follow the order
 * of the request's boards, and the indexes in each scheduled line point into that order.
 * PredictedSeconds stands apart and gives the bare seconds by board name.
 */
#include "CliFleetPlan.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/FillIn.h"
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

// Each ratio is the time taken divided by the time predicted, so callers must pass records with a
// prediction above zero, as ComparableRuns ensures. The last run is taken from the end of records,
// whose order the sort below leaves alone. No records gives runs 0, which the printing code tests
// before it uses the other fields.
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
  // With an even count the median is the mean of the two middle values: 0.9, 1.1, 1.3 and 1.5 give
  // (1.1 + 1.3) / 2 = 1.2.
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
    // An attempt of 0 passes as a first attempt too. The prediction must be above zero because
    // Compare divides by it.
    if (record.command == "program" && record.source == "fleet" && record.ok && record.attempt <= 1 &&
        record.predicted > 0 && record.seconds > 0)
      runs.push_back(record);
  }
  return runs;
}

// Rounds to three decimals: 2.7186 becomes 2719.1, is cut to 2719 and gives 2.719. The cut goes
// toward zero, so adding 0.5 rounds to the nearest only for values that are not negative.
double Rounded(double value) { return static_cast<double>(static_cast<long long>(value * 1000 + 0.5)) / 1000; }

ordered_json EarlierJson(const Earlier& earlier) {
  if (earlier.runs == 0) return nullptr;
  return {{"runs", earlier.runs},         {"ratio", Rounded(earlier.ratio)},
          {"least", Rounded(earlier.least)}, {"most", Rounded(earlier.most)},
          {"last_seconds", Rounded(earlier.lastSeconds)}, {"last_predicted", Rounded(earlier.lastPredicted)}};
}

// A number with two decimals, for the texts filled in below.
std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string EarlierText(const Earlier& earlier) {
  if (earlier.runs == 0) return T("no earlier run to compare");
  const std::string text = earlier.runs == 1
                               ? T("earlier: %1 run took %2x the prediction (last %3 s for %4 s predicted)")
                               : T("earlier: %1 runs took %2x the prediction (last %3 s for %4 s predicted)");
  return FillIn(text, {std::to_string(earlier.runs), Fixed(earlier.ratio), Fixed(earlier.lastSeconds),
                       Fixed(earlier.lastPredicted)});
}

std::string EndText(double seconds) {
  // Adding 0.999 before the cut rounds a started second up: 12.3 becomes 13.299 and then 13, while
  // 12.0 stays 12. The clock is read on each call, so two end times in one plan may be counted
  // from slightly different moments.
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

namespace {

// Everything a plan prints, worked out once.
struct Plan {
  // Borrowed: the boards and the program are reached through it, so the request must outlive the
  // plan.
  const FleetPlanRequest* request = nullptr;
  std::vector<fleet::TBoardPrediction> predictions;  // per board
  std::vector<Earlier> earlier;                      // per board
  int workers = 1;
  std::vector<fleet::TLinePlan> lines;
  double seconds = 0;
  Earlier overall;
  int damagedLogLines = 0;

  const TFleetBoard& Board(std::size_t index) const { return (*request->boards)[index]; }
  // The first board's port names the line, even where lineKey grouped boards whose ports are
  // written differently. The line must hold at least one board for front() to be valid.
  const std::string& LineName(const fleet::TLinePlan& line) const { return Board(line.boards.front()).port; }
};

// Takes a copy because it sorts. std::unique drops only neighbouring repeats, so COM3, COM1, COM3
// has to become COM1, COM3, COM3 before it counts as 2.
std::size_t DistinctCount(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return static_cast<std::size_t>(std::unique(texts.begin(), texts.end()) - texts.begin());
}

Plan MakePlan(const FleetPlanRequest& request) {
  Plan plan;
  plan.request = &request;
  std::vector<std::string> lineOfBoard;
  std::vector<double> seconds;
  for (const TFleetBoard& board : *request.boards) {
    plan.predictions.push_back(fleet::PredictProgram(board, *request.program, request.settings));
    lineOfBoard.push_back(request.lineKey ? request.lineKey(board) : board.port);
    // Pushed for a failed prediction too, since seconds and lineOfBoard need one entry per board
    // for the indexes to match.
    seconds.push_back(plan.predictions.back().seconds);
  }
  // The number of different lines goes in, not the number of boards, as boards with the same key
  // share one line.
  plan.workers = fleet::FleetWorkerCount(DistinctCount(lineOfBoard), request.jobs);
  plan.lines = fleet::ScheduleLines(lineOfBoard, seconds, plan.workers);
  plan.seconds = fleet::PlannedSeconds(plan.lines);

  const std::vector<TTransferRecord> runs = ComparableRuns(request.logPath, plan.damagedLogLines);
  std::vector<const TTransferRecord*> all;
  // These pointers reach into runs, so runs must not grow or go away while all and own are in use.
  for (const TTransferRecord& run : runs) all.push_back(&run);
  plan.overall = Compare(all);
  for (const TFleetBoard& board : *request.boards) {
    std::vector<const TTransferRecord*> own;
    for (const TTransferRecord* run : all)
      if (run->board == board.name) own.push_back(run);
    plan.earlier.push_back(Compare(own));
  }
  return plan;
}

ordered_json BoardJson(const Plan& plan, std::size_t index) {
  const TFleetBoard& board = plan.Board(index);
  const fleet::TBoardPrediction& prediction = plan.predictions[index];
  ordered_json entry = {{"board", board.name}, {"address", board.address}, {"library", board.library}};
  if (!prediction.ok) {
    entry["error"] = prediction.error;
  } else {
    entry["bytes"] = prediction.bytes;
    entry["baud"] = prediction.baud;
    entry["seconds"] = Rounded(prediction.seconds);
  }
  entry["earlier"] = EarlierJson(plan.earlier[index]);
  return entry;
}

void PrintJson(const Plan& plan) {
  ordered_json out = {
      {"file", plan.request->program->file}, {"boards", plan.request->boards->size()}, {"workers", plan.workers}};
  ordered_json lines = ordered_json::array();
  for (const fleet::TLinePlan& line : plan.lines) {
    ordered_json boards = ordered_json::array();
    for (const std::size_t index : line.boards) boards.push_back(BoardJson(plan, index));
    lines.push_back({{"line", plan.LineName(line)},
                     {"start", Rounded(line.start)},
                     {"seconds", Rounded(line.seconds)},
                     {"end", EndText(line.start + line.seconds)},
                     {"boards", boards}});
  }
  out["lines"] = lines;
  out["seconds"] = Rounded(plan.seconds);
  out["end"] = EndText(plan.seconds);
  out["earlier"] = EarlierJson(plan.overall);
  // The end is moved by the median ratio: 40 s planned at a ratio of 1.25 ends 50 s from now.
  // Without earlier runs the ratio is 0 and the time would come out as now, so the key is left
  // out.
  if (plan.overall.runs > 0) out["corrected_end"] = EndText(plan.seconds * plan.overall.ratio);
  // The replace handler swaps invalid UTF-8 in a name or path for a replacement character, where
  // the default handler would throw.
  std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void PrintBoardText(const Plan& plan, std::size_t index) {
  const TFleetBoard& board = plan.Board(index);
  const fleet::TBoardPrediction& prediction = plan.predictions[index];
  if (!prediction.ok) {
    std::printf("  %-24s address %-3d not sent: %s\n", board.name.c_str(), board.address, prediction.error.c_str());
    return;
  }
  std::printf("  %-24s address %-3d %8lld bytes at %6d bit/s %7.2f s  %s\n", board.name.c_str(), board.address,
              prediction.bytes, prediction.baud, prediction.seconds, EarlierText(plan.earlier[index]).c_str());
}

// The text is an argument and not the format, so a percent sign in a file name prints as it is.
void PrintLine(const std::string& text) { std::printf("%s\n", text.c_str()); }

void PrintText(const Plan& plan) {
  PrintLine(FillIn(T("plan for %1: %2 boards on %3 lines, %4 at a time; nothing is sent"),
                   {plan.request->program->file, std::to_string(plan.request->boards->size()),
                    std::to_string(plan.lines.size()), std::to_string(plan.workers)}));
  for (const fleet::TLinePlan& line : plan.lines) {
    PrintLine(FillIn(T("line %1: starts +%2 s, takes %3 s, ends %4"),
                     {plan.LineName(line), Fixed(line.start), Fixed(line.seconds),
                      EndText(line.start + line.seconds)}));
    for (const std::size_t index : line.boards) PrintBoardText(plan, index);
  }
  PrintLine(FillIn(T("predicted end: %1, %2 s from now"), {EndText(plan.seconds), Fixed(plan.seconds)}));
  const Earlier& overall = plan.overall;
  if (overall.runs == 0) {
    PrintLine(T("earlier predictions: none in the transfer log yet"));
    return;
  }
  PrintLine(FillIn(T("earlier predictions: %1 runs took %2x the predicted time (median; %3x to %4x); corrected end %5"),
                   {std::to_string(overall.runs), Fixed(overall.ratio), Fixed(overall.least), Fixed(overall.most),
                    EndText(plan.seconds * overall.ratio)}));
}

}  // namespace

int PrintFleetPlan(const FleetPlanRequest& request) {
  const Plan plan = MakePlan(request);
  if (request.json) {
    PrintJson(plan);
  } else {
    PrintText(plan);
  }
  // Comes after the plan and ignores what Fail returns, so damaged log lines do not change the
  // exit code.
  if (plan.damagedLogLines > 0)
    Fail(kExitDone, FillIn(T("%1 damaged lines of the transfer log were skipped"), {std::to_string(plan.damagedLogLines)}));
  return kExitDone;
}

}  // namespace banvero::cli
