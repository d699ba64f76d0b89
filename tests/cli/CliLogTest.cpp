// banvero-cli log as a user runs it: the board and time filters, JSON and
// text output, damaged lines skipped with a word, and a bad --since refused.
#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "support/RunProcess.h"
#include "support/TempDir.h"

using namespace banvero::test;

namespace {

ProcessResult Log(const std::vector<std::string>& args) { return RunProgram(ProgramPath("banvero-cli"), args); }

// One log record as the program reads it: a JSON object on a line of its own, with a message that
// follows `ok`.
std::string Line(const std::string& time, const std::string& board, bool ok) {
  return nlohmann::json{{"time", time},       {"source", "fleet"}, {"command", "program"}, {"board", board},
                        {"port", "COM1"},     {"address", 3},      {"ok", ok},             {"message", ok ? "programmed" : "Device not Respond."},
                        {"seconds", 1.5}}
             .dump() +
         "\n";
}

// An hour ago in UTC, so the record falls within "7d" on whatever day the test runs. The "Z"
// ending also makes the filter read a second way of writing the offset, beside "+00:00".
std::string Recent() {
  char text[32];
  const std::time_t now = std::time(nullptr) - 3600;
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

TEST(CliLog, FiltersByBoardAndTime) {
  TempDir dir;
  const std::string file = dir.Write("transfers.log", Line("2020-01-01T06:00:00+00:00", "north", true) +
                                                          "{\"time\": broken\n" +
                                                          Line("2021-05-01T06:00:00+02:00", "south", false) +
                                                          Line(Recent(), "north", false));
  struct Case {
    std::vector<std::string> filter;
    std::size_t records;
  };
  // "COM1" is no board's name but the port in every record, so it matches all three. "2021-01-01"
  // drops the 2020 record, and "7d" leaves only the recent one. The south record is 04:00 UTC on 1
  // May, far enough from both 30 April and 3 May that the local time zone cannot change the
  // counts.
  const Case cases[] = {
      {{}, 3},
      {{"--board", "north"}, 2},
      {{"--board", "COM1"}, 3},
      {{"--since", "2021-01-01"}, 2},
      {{"--since", "7d"}, 1},
      {{"--board", "south", "--since", "2021-04-30 00:00"}, 1},
      {{"--board", "south", "--since", "2021-05-03"}, 0},
      {{"--board", "nobody"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"log", "--file", file, "--json"};
    args.insert(args.end(), c.filter.begin(), c.filter.end());
    const ProcessResult run = Log(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto all = nlohmann::json::parse(run.out);
    EXPECT_EQ(all.size(), c.records) << args.back() << "\n" << run.out;
    // The damaged line is reported under every filter, even when no record matches.
    EXPECT_NE(run.err.find("1 damaged line(s)"), std::string::npos) << run.err;
  }
  const ProcessResult text = Log({"log", "--file", file, "--board", "south"});
  ASSERT_EQ(text.status, 0);
  // The time is shown as the record has it, 06:00:00, without its +02:00.
  EXPECT_NE(text.out.find("2021-05-01T06:00:00  program  south (COM1) address 3  FAILED"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("Device not Respond."), std::string::npos);
}

TEST(CliLog, AttemptNumbersAndPredictionsAreKept) {
  TempDir dir;
  nlohmann::json repeated = nlohmann::json::parse(Line("2026-01-01T06:00:00+00:00", "north", false));
  repeated["attempt"] = 1;
  nlohmann::json result = nlohmann::json::parse(Line("2026-01-01T06:00:03+00:00", "north", true));
  result["attempt"] = 2;
  result["predicted"] = 1.25;
  const std::string file = dir.Write("transfers.log", repeated.dump() + "\n" + result.dump() + "\n");

  const ProcessResult json = Log({"log", "--file", file, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto all = nlohmann::json::parse(json.out);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["attempt"], 1);
  // A field the record lacks must stay absent, not turn up as null or zero.
  EXPECT_FALSE(all[0].contains("predicted"));
  EXPECT_EQ(all[1]["attempt"], 2);
  EXPECT_DOUBLE_EQ(all[1]["predicted"].get<double>(), 1.25);

  const ProcessResult text = Log({"log", "--file", file});
  // In the listing the attempt number stands between the duration, printed with two decimals, and
  // the message.
  EXPECT_NE(text.out.find("FAILED  1.50 s  attempt 1  Device not Respond."), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("ok  1.50 s  attempt 2  programmed"), std::string::npos) << text.out;
}

TEST(CliLog, ABadTimeIsWrongUsageAndNoLogIsAnEmptyLog) {
  TempDir dir;
  // The file does not exist either, yet the answer is 64: the bad time counts, not the missing
  // log.
  EXPECT_EQ(Log({"log", "--file", dir.File("none.log"), "--since", "last tuesday"}).status, 64);
  // Without a bad time the same missing file is a success, and the output is still JSON that
  // parses.
  const ProcessResult empty = Log({"log", "--file", dir.File("none.log"), "--json"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(nlohmann::json::parse(empty.out).size(), 0u);
}
