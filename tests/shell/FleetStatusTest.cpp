// Where a board stands, worked out from its log lines (and the status file's
// notes and overrides); the metrics text written from it; the status file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "shell/FleetMetrics.h"
#include "shell/FleetStatus.h"
#include "shell/FleetStatusFile.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

// Short lists of log lines are turned into transfer records, and ComputeFleetStatus reduces them
// to one row for each board asked about. A table of cases covers the states, and separate tests
// add the status file's overrides and check notes, which also depend on the time passed in. The
// metrics tests start from finished rows, while the status file tests write and read real files in
// a temporary folder.
const std::string kA(64, 'a');
const std::string kB(64, 'b');

// The defaults describe a transfer the board confirmed, with bytes sent, so a case only spells out
// what differs from that.
struct Line {
  const char* command;
  bool ok;
  std::string sha;
  const char* confirmed = "board";
  long long bytes = 100;
};

// Lines get consecutive minutes from 08:00, so list order is time order: the first is 08:00:00,
// the second 08:01:00. Tests that name a time rely on this, and a list must stay below 61 lines to
// keep the minutes valid.
std::vector<TTransferRecord> Records(const std::string& board, const std::vector<Line>& lines) {
  std::vector<TTransferRecord> records;
  int minute = 0;
  for (const Line& line : lines) {
    TTransferRecord record;
    record.time = "2026-12-18T08:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00+00:00";
    ++minute;
    record.command = line.command;
    record.board = board;
    record.ok = line.ok;
    record.sha256 = line.sha;
    record.confirmed = line.confirmed;
    record.bytes = line.bytes;
    records.push_back(record);
  }
  return records;
}

// Exactly one board is asked about, so front() is its row. The time only matters to cases that
// pass an override.
TBoardStatus StatusOf(const std::vector<Line>& lines, bool readable = true, const TFleetStatusFile& file = {},
                      std::time_t now = 0) {
  return ComputeFleetStatus({{"B1", readable}}, Records("B1", lines), file, now).front();
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores, as GoogleTest requires.
struct StateCase {
  const char* name;
  std::vector<Line> lines;
  bool readable;
  std::string state;
  std::string sha256;
  int failures;
};

class FleetStateTable : public ::testing::TestWithParam<StateCase> {};

TEST_P(FleetStateTable, FollowsTheBoardsLines) {
  const StateCase& c = GetParam();
  const TBoardStatus row = StatusOf(c.lines, c.readable);
  EXPECT_EQ(row.state, c.state);
  EXPECT_EQ(row.sha256, c.sha256);
  EXPECT_EQ(row.consecutiveFailures, c.failures);
}

// The sequences show which lines change what is known. In FailuresInARow a failed check and a
// failed settime count 2, yet kA stays known. In SuccessEndsTheRun the settime resets the count to
// 0 but tells nothing of the program, hence "unknown". The closing settime in RefusedProgram and
// CutProgram ends the failure run, so the state shows what the failed transfer did to the known
// program: 0 bytes sent keeps kA, 50 bytes forget it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FleetStateTable,
    ::testing::Values(
        StateCase{"NoLines", {}, true, "unknown", "", 0},
        StateCase{"ConfirmedProgram", {{"program", true, kA}}, true, "in_sync", kA, 0},
        StateCase{"ReadBackProgram", {{"program", true, kA, "read-back"}}, true, "in_sync", kA, 0},
        // No answer confirms it: a check could tell, an unreadable board never will.
        StateCase{"UnconfirmedReadable", {{"program", true, kA, "none"}}, true, "unknown", "", 0},
        StateCase{"UnconfirmedUnreadable", {{"program", true, kA, "none"}}, false, "unverifiable", "", 0},
        StateCase{"CheckFoundOther", {{"program", true, kA}, {"check", true, kB, "read-back"}}, true, "drifted", kB, 0},
        StateCase{"CheckConfirmsUnconfirmed", {{"program", true, kA, "none"}, {"check", true, kA, "read-back"}}, true,
                  "in_sync", kA, 0},
        StateCase{"FailuresInARow",
                  {{"program", true, kA}, {"check", false, ""}, {"settime", false, ""}},
                  true, "unreachable", kA, 2},
        StateCase{"SuccessEndsTheRun", {{"check", false, ""}, {"settime", true, ""}}, true, "unknown", "", 0},
        // A transfer refused before a byte went out leaves the board as it was; a cut one does not.
        StateCase{"RefusedProgram", {{"program", true, kA}, {"program", false, kB, "none", 0}, {"settime", true, ""}},
                  true, "in_sync", kA, 0},
        StateCase{"CutProgram", {{"program", true, kA}, {"program", false, kB, "none", 50}, {"settime", true, ""}},
                  true, "unknown", "", 0},
        StateCase{"RepairedAfterDrift",
                  {{"program", true, kA}, {"check", true, kB, "read-back"}, {"program", true, kA, "read-back"}}, true,
                  "in_sync", kA, 0}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST(FleetStatus, TimesAndOtherBoardsLines) {
  std::vector<TTransferRecord> records = Records("B1", {{"program", true, kA}, {"check", false, ""}});
  const std::vector<TTransferRecord> other = Records("B2", {{"program", false, kB}});
  // The foreign failure goes in front, so a computation that ignored the board name would show it
  // in B1's or B3's figures.
  records.insert(records.begin(), other.begin(), other.end());
  const std::vector<TBoardStatus> rows = ComputeFleetStatus({{"B1", true}, {"B3", true}}, records, {}, 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].board, "B1");
  EXPECT_EQ(rows[0].lastOk, "2026-12-18T08:00:00+00:00");
  EXPECT_EQ(rows[0].lastFailure, "2026-12-18T08:01:00+00:00");
  EXPECT_EQ(rows[1].board, "B3");
  EXPECT_EQ(rows[1].state, "unknown") << "B2's line is no line of B3";
  EXPECT_EQ(rows[1].consecutiveFailures, 0);
}

TEST(FleetStatus, AnActiveOverrideIsWhatTheBoardShouldHold) {
  TFleetStatusFile file;
  file.overrides["B1"] = {kB, "event.$$$", 2000};
  const std::vector<Line> lines = {{"program", true, kA}};
  // The board holds kA while the override wants kB, so it counts as drifted at 1999. At 2000 the
  // override is over, and the same log line means in_sync again.
  const TBoardStatus active = StatusOf(lines, true, file, 1999);
  EXPECT_EQ(active.state, "drifted");
  EXPECT_EQ(active.overrideSha256, kB);
  EXPECT_EQ(active.overrideUntil, 2000);
  const TBoardStatus ended = StatusOf(lines, true, file, 2000);
  EXPECT_EQ(ended.state, "in_sync");
  EXPECT_EQ(ended.overrideSha256, "");
}

TEST(FleetStatus, TheLastChecksDifferencesShowWhileNothingNewerIsKnown) {
  TFleetStatusFile file;
  // The note's time is that of the second line below, 08:01:00, which ties it to that check. The
  // third line added later falls on 08:02:00 and makes the note out of date, although the hash is
  // the same.
  file.checks["B1"] = {"2026-12-18T08:01:00+00:00", "drifted", kB, {"command 2: text differs"}};
  const std::vector<Line> drifted = {{"program", true, kA}, {"check", true, kB, "read-back"}};
  EXPECT_EQ(StatusOf(drifted, true, file).differences, std::vector<std::string>{"command 2: text differs"});
  std::vector<Line> later = drifted;
  later.push_back({"check", true, kB, "read-back"});  // a newer check the note is not of
  EXPECT_TRUE(StatusOf(later, true, file).differences.empty());
}

TEST(FleetMetrics, OneGaugeABoardForEachFigure) {
  TBoardStatus ok;
  ok.board = "B1";
  ok.state = "in_sync";
  ok.lastOk = "2026-12-18T08:00:00+00:00";
  TBoardStatus down;
  // Quote, backslash and line feed are the characters a label value must escape in the Prometheus
  // text format; an unescaped line feed would split the line in two.
  down.board = "Hall \"A\"\\1\n";
  down.state = "unreachable";
  down.consecutiveFailures = 3;
  const std::string text = FleetMetricsText({ok, down});
  for (const std::string line :
       {"# TYPE banvero_board_up gauge", "banvero_board_up{board=\"B1\"} 1",
        "banvero_board_up{board=\"Hall \\\"A\\\"\\\\1\\n\"} 0", "banvero_board_in_sync{board=\"B1\"} 1",
        "banvero_board_in_sync{board=\"Hall \\\"A\\\"\\\\1\\n\"} 0",
        "banvero_board_consecutive_failures{board=\"Hall \\\"A\\\"\\\\1\\n\"} 3",
        "banvero_board_last_success_timestamp_seconds{board=\"B1\"} 1797580800",
        "banvero_board_last_success_timestamp_seconds{board=\"Hall \\\"A\\\"\\\\1\\n\"} 0"}) {
    // The line feeds on both sides force a whole-line match, so a value of 1 cannot pass as the
    // start of 10. The time 1797580800 is 2026-12-18T08:00:00 UTC, and a board that never
    // succeeded shows 0.
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
  }
}

TEST(FleetStatusFile, ReadsBackWhatWasWrittenForThisUserAlone) {
  test::TempDir dir;
  // The "state" folder does not exist yet, so writing has to create it as well.
  const std::string path = dir.File("state/fleet-status.json");
  TFleetStatusFile written;
  written.checks["B1"] = {"2026-12-18T08:01:00+00:00", "drifted", kB, {"command 2: text differs"}};
  written.overrides["B2"] = {kA, "/srv/event.$$$", 1797580800, 7, kB};
  std::string error;
  ASSERT_TRUE(WriteFleetStatusFile(path, written, error)) << error;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  TFleetStatusFile read;
  ASSERT_TRUE(ReadFleetStatusFile(path, read, error)) << error;
  // The count is checked first because operator[] on the map would quietly add an empty entry.
  ASSERT_EQ(read.checks.count("B1"), 1u);
  EXPECT_EQ(read.checks["B1"].differences, written.checks["B1"].differences);
  EXPECT_EQ(read.checks["B1"].sha256, kB);
  ASSERT_EQ(read.overrides.count("B2"), 1u);
  EXPECT_EQ(read.overrides["B2"].until, 1797580800);
  EXPECT_EQ(read.overrides["B2"].file, "/srv/event.$$$");
  EXPECT_EQ(read.overrides["B2"].priority, 7);
  EXPECT_EQ(read.overrides["B2"].previous, kB) << "expire needs it to give the board its own program back";
}

TEST(FleetStatusFile, MissingIsEmptyAndDamagedIsRefused) {
  test::TempDir dir;
  TFleetStatusFile status;
  std::string error;
  EXPECT_TRUE(ReadFleetStatusFile(dir.File("none.json"), status, error));
  EXPECT_TRUE(status.checks.empty());
  // JSON cut short, a list at the top, and a list where the boards object belongs.
  for (const std::string text : {"{", "[]", "{\"boards\": []}"}) {
    // The file gets the same mode the writer gives, so that its text is what decides the result.
    const std::string path = dir.Write("bad.json", text);
    ::chmod(path.c_str(), 0600);
    EXPECT_FALSE(ReadFleetStatusFile(path, status, error)) << text;
    EXPECT_FALSE(error.empty());
  }
  // An override whose hash or end cannot be read is no override.
  const std::string path = dir.Write(
      "odd.json", "{\"boards\": {\"B1\": {\"override\": {\"sha256\": \"../x\", \"until\": \"2030-01-01\"}}}}");
  ::chmod(path.c_str(), 0600);
  // One unusable override does not spoil the file: reading succeeds and only that entry is left
  // out.
  ASSERT_TRUE(ReadFleetStatusFile(path, status, error)) << error;
  EXPECT_TRUE(status.overrides.empty());
}

}  // namespace
}  // namespace banvero
