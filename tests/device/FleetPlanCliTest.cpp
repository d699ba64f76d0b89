// banvero-cli fleet program --plan against simulated boards: nothing is sent,
// each board's predicted wire time follows from its bytes, rate and answer
// wait, real runs keep their prediction in the transfer log, and a later plan
// compares those predictions with the durations the log holds.
#include <gtest/gtest.h>

#include "CliBoardTest.h"
#include "support/TransferLogLines.h"

namespace banvero::test {
namespace {

using nlohmann::json;

// Adds the fleet commands to the base fixture and keeps their transfer log in the temporary
// folder. Plans read that log and real runs write it, so the order of runs within a test decides
// what a plan can compare with.
class FleetPlanCli : public CliBoardTest {
 protected:
  void SetUp() override {
    CliBoardTest::SetUp();
    ::setenv("XDG_STATE_HOME", dir_.File("state").c_str(), 1);
  }
  // The board list goes at the end of every call, so boardList_ has to be set first.
  ProcessResult Fleet(std::vector<std::string> args) {
    args.insert(args.begin(), "fleet");
    args.insert(args.end(), {"--boards", boardList_});
    return Cli(args);
  }
  std::string boardList_;
};

// Plans with an empty log, runs for real, then plans again, so that the second plan has exactly
// one logged run per board to compare with.
TEST_F(FleetPlanCli, PlansWithoutSendingAndComparesLaterPlansWithTheLoggedRuns) {
  // Two simulated buses have two ports, and the plan groups boards by port: B1 and B2 share the
  // first line, M5 is alone on the second.
  auto bus = StartBoard({"--library", "0", "--address", "1,2", "--pace"});
  auto modbus = StartBoard({"--library", "3", "--address", "5", "--pace"});
  const json list = {{"boards",
                      {{{"name", "B1"}, {"port", bus->Path()}, {"library", 0}, {"address", 1}},
                       {{"name", "B2"}, {"port", bus->Path()}, {"library", 0}, {"address", 2}},
                       {{"name", "M5"}, {"port", modbus->Path()}, {"library", 3}, {"address", 5}}}}};
  boardList_ = dir_.Write("boards.json", list.dump());
  const std::vector<std::pair<int, std::string>> commands = {{255, "PLATFORM 2"}};
  const std::string file = SaveDocument("plan.$$$", 0, commands);
  TStrokeArray document;
  Fill(document, 0, commands);
  // Filled from the same commands as the saved file, this gives the number of stream bytes that
  // the prediction has to count.
  const auto stream = static_cast<long long>(StreamOf(document).size());

  ProcessResult run = Fleet({"program", file, "--all", "--plan", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  json plan = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(plan.is_object()) << run.out;
  ASSERT_EQ(plan["lines"].size(), 2u);
  const json& busLine = plan["lines"][0];
  ASSERT_EQ(busLine["boards"].size(), 2u);
  // Handshake out and back and the stream at 9600 bit/s; 50 ms after the handshake, the settings'
  // answer wait of 300 ms and 20 ms of silence after the answer, 3 ms before the stream.
  const double expected = static_cast<double>(6 + stream) * 10 / 9600 + 0.373;
  // Ten bit times per byte: a stream of 90 bytes plus 6 for the handshake takes 960 / 9600 = 0.1
  // s, and the fixed waits of 0.050 + 0.300 + 0.020 + 0.003 s bring it to 0.473 s.
  for (const json& board : busLine["boards"]) {
    EXPECT_EQ(board["bytes"], 6 + stream);
    EXPECT_NEAR(board["seconds"].get<double>(), expected, 0.001) << board;
    EXPECT_TRUE(board["earlier"].is_null());
  }
  EXPECT_NEAR(busLine["seconds"].get<double>(), 2 * expected, 0.002) << "the boards of a bus one after another";
  // The file is for library 0 and M5 is a library 3 board, so its row carries an error. The plan
  // as a whole still exits with 0, and the refused board adds nothing to the total time.
  const json& refused = plan["lines"][1]["boards"][0];
  EXPECT_NE(refused.value("error", "").find("the file is for library 0"), std::string::npos) << refused;
  EXPECT_NEAR(plan["seconds"].get<double>(), 2 * expected, 0.002);
  EXPECT_TRUE(plan["earlier"].is_null());
  EXPECT_TRUE(bus->Events().empty()) << "a plan sends nothing";
  EXPECT_TRUE(TransferLogLines(dir_.File("state/banvero/transfers.log")).empty());

  // Naming the two boards leaves out M5, for which the file was refused.
  run = Fleet({"program", file, "--board", "B1", "--board", "B2"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<json> log = TransferLogLines(dir_.File("state/banvero/transfers.log"));
  ASSERT_EQ(log.size(), 2u);
  for (const json& line : log) EXPECT_NEAR(line["predicted"].get<double>(), expected, 0.001) << line;

  run = Fleet({"program", file, "--board", "B1", "--board", "B2", "--plan", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  plan = json::parse(run.out, nullptr, false);
  // The ratio is measured time over predicted time: 0.52 s against 0.473 s would give about 1.10.
  // The boards of a bus run in turn, so log[0] belongs to B1, the first board of the plan. Each
  // board has one earlier run and the whole plan two.
  const json& earlier = plan["lines"][0]["boards"][0]["earlier"];
  ASSERT_TRUE(earlier.is_object()) << plan;
  EXPECT_EQ(earlier["runs"], 1);
  EXPECT_NEAR(earlier["ratio"].get<double>(), log[0]["seconds"].get<double>() / log[0]["predicted"].get<double>(),
              0.002);
  EXPECT_EQ(plan["earlier"]["runs"], 2);
  EXPECT_TRUE(plan.contains("corrected_end"));

  run = Fleet({"program", file, "--board", "B1", "--board", "B2", "--plan"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("line " + bus->Path()), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("predicted end: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("earlier predictions: 2 runs took "), std::string::npos) << run.out;
  // Still the two lines of the real run: neither later plan added one, so plans do not enter into
  // later comparisons.
  EXPECT_EQ(TransferLogLines(dir_.File("state/banvero/transfers.log")).size(), 2u);
}

}  // namespace
}  // namespace banvero::test
