/*
 * Renders status rows as metrics text by walking a table of gauges and, inside each gauge, the
 * rows, so that a gauge's samples stay together under its HELP and TYPE lines. Each table entry
 * pairs a name and a help text with a function that turns one row into a whole number. Nothing is
 * kept between calls, and another figure needs just another table entry.
 */
#include "shell/FleetMetrics.h"

#include <ctime>

#include "shell/TransferLog.h"

namespace banvero {

namespace {

struct TGauge {
  const char* name;
  const char* help;
  long long (*value)(const TBoardStatus& row);
};

// An empty time text and one ParseLogTime rejects both give 0.
long long LastSuccess(const TBoardStatus& row) {
  std::time_t when = 0;
  return !row.lastOk.empty() && ParseLogTime(row.lastOk, when) ? static_cast<long long>(when) : 0;
}

// States such as "unknown" and "unverifiable" count as 0 for in_sync, yet such a board is still up
// once it has a last success.
const TGauge kGauges[] = {
    {"banvero_board_up", "1 when the board answered its last transfer or check, else 0.",
     [](const TBoardStatus& row) -> long long { return !row.lastOk.empty() && row.state != "unreachable"; }},
    {"banvero_board_in_sync", "1 when the board holds the program it should, else 0.",
     [](const TBoardStatus& row) -> long long { return row.state == "in_sync"; }},
    {"banvero_board_consecutive_failures", "Transfers and checks of the board that failed since its last success.",
     [](const TBoardStatus& row) -> long long { return row.consecutiveFailures; }},
    {"banvero_board_last_success_timestamp_seconds",
     "When the board last answered a transfer or check, in seconds since 1970; 0 when never.", &LastSuccess},
};

}  // namespace

std::string MetricLabelValue(const std::string& text) {
  std::string escaped;
  // A single pass over the source never meets the backslashes it adds: a"b becomes a\"b, not
  // a\\"b.
  for (const char c : text) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '"') escaped += "\\\"";
    else if (c == '\n') escaped += "\\n";
    else escaped += c;
  }
  return escaped;
}

std::string FleetMetricsText(const std::vector<TBoardStatus>& rows) {
  std::string text;
  for (const TGauge& gauge : kGauges) {
    text += std::string("# HELP ") + gauge.name + " " + gauge.help + "\n";
    text += std::string("# TYPE ") + gauge.name + " gauge\n";
    for (const TBoardStatus& row : rows) {
      text += std::string(gauge.name) + "{board=\"" + MetricLabelValue(row.board) + "\"} " +
              std::to_string(gauge.value(row)) + "\n";
    }
  }
  return text;
}

}  // namespace banvero
