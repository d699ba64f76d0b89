// banvero-cli fleet --retries against simulated boards that lose their first
// requests, and against a TCP port nobody listens on: what is safe to repeat
// is repeated after a wait, each attempt is logged, and the result says how
// many attempts were made.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "CliBoardTest.h"
#include "device/lines/LineKey.h"
#include "device/lines/LineLock.h"
#include "shell/UserFolders.h"
#include "support/StartedProcess.h"
#include "support/TransferLogLines.h"

namespace banvero::test {
namespace {

using nlohmann::json;

// Runs the fleet command for one board entry and checks exit status, JSON result, stderr text and
// transfer log against each other. A test first writes a one-entry board list with OneBoard, then
// Fleet wraps the test's arguments with the list options, and OnlyResult takes the single result
// out of the JSON array. OneBoard has to come before Fleet, which passes on the path kept in
// boardList_. The busy-line test starts the program itself instead, because it must act while the
// program is still running.
class FleetRetryCli : public CliBoardTest {
 protected:
  void SetUp() override {
    // The state folder is moved under dir_ before a test starts the program, because LogLines
    // reads state/banvero/transfers.log there. The last argument of setenv replaces a value that
    // is already in the environment.
    CliBoardTest::SetUp();
    ::setenv("XDG_STATE_HOME", dir_.File("state").c_str(), 1);
  }
  void OneBoard(const std::string& port, int library) {
    // The name has to stay the one Fleet selects with --board, and the tests also look for the
    // prefix "B1:" in stderr.
    const json list = {{"boards", {{{"name", "B1"}, {"port", port}, {"library", library}, {"address", 1}}}}};
    boardList_ = dir_.Write("boards.json", list.dump());
  }
  ProcessResult Fleet(std::vector<std::string> args) {
    // The command word goes in front and the options go behind, so {"program", file} becomes fleet
    // program file --boards ... --board B1 --json.
    args.insert(args.begin(), "fleet");
    args.insert(args.end(), {"--boards", boardList_, "--board", "B1", "--json"});
    return Cli(args);
  }
  static json OnlyResult(const ProcessResult& run) {
    // With exceptions switched off, text that is not JSON parses to a discarded value, which is no
    // array. The check then fails with the output shown, and the empty object returned lets the
    // callers' value() lookups fall back to their defaults instead of throwing.
    const json all = json::parse(run.out, nullptr, false);
    EXPECT_TRUE(all.is_array() && all.size() == 1) << run.out << run.err;
    return all.is_array() && all.size() == 1 ? all[0] : json::object();
  }
  std::vector<json> LogLines() { return TransferLogLines(dir_.File("state/banvero/transfers.log")); }

  std::string boardList_;
};

// A loopback port that was free a moment ago: a connection to it is refused.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, so bind lets the system choose one and getsockname
  // reads it back. The socket is closed without ever listening.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  ::close(fd);
  return ntohs(address.sin_port);
}

struct DropCase {
  const char* command;
  int library;
  // Kept apart from the command because the names can differ: settime is reported as "clock".
  const char* event;  // what the board reports for the served request
};

TEST_F(FleetRetryCli, ARequestTheBoardNeverHeardIsMadeAgainAndTheResultCountsTheAttempts) {
  // Simple protocol: the first handshake is lost, nothing of the request went out after it.
  // ModBus: the whole program is lost; its checked blocks make a whole repeat safe.
  const std::vector<DropCase> cases = {
      {"program", 0, "program"}, {"program", 3, "program"}, {"settime", 0, "clock"}, {"read", 0, "read"}};
  for (const DropCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " library " + std::to_string(c.library));
    const std::string file = SaveDocument("p" + std::to_string(c.library) + ".$$$", c.library, {{255, "AGAIN"}});
    std::vector<std::string> board = {"--library", std::to_string(c.library), "--drop-first", "1", "--pace"};
    // A read needs something stored on the board, so here the file goes to the simulator and the
    // command gets a folder. For program the file goes to the command instead, and settime takes
    // neither.
    if (std::string(c.command) == "read") board.insert(board.end(), {"--program", file});
    auto sim = StartBoard(board);
    OneBoard(sim->Path(), c.library);
    std::vector<std::string> args = {c.command};
    if (std::string(c.command) == "program") args.push_back(file);
    if (std::string(c.command) == "read") args.push_back(dir_.Path().string());
    // Two retries allow three attempts, hence "1 of 3" below. Just the first request is lost, so
    // the second attempt succeeds and the count ends at 2.
    args.insert(args.end(), {"--retries", "2", "--retry-wait", "0.2"});

    const ProcessResult run = Fleet(args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const json result = OnlyResult(run);
    EXPECT_TRUE(result.value("ok", false)) << result;
    EXPECT_EQ(result.value("attempts", 0), 2) << result;
    EXPECT_TRUE(result.value("message", "").ends_with("after 2 attempts")) << result;
    EXPECT_NE(run.err.find("B1: attempt 1 of 3 failed (no answer)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("trying again in 0.2 s"), std::string::npos) << run.err;

    const std::vector<json> events = sim->Events(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0]["ok"].get<bool>()) << events[0];
    EXPECT_EQ(events[1]["event"], c.event);
    EXPECT_TRUE(events[1]["ok"].get<bool>()) << events[1];
  }
  // Each attempt has its log line, numbered; the last is the result.
  const std::vector<json> log = LogLines();
  // The cases share one state folder, so the log grows over the whole loop: four cases with two
  // attempts each give eight lines, a failed one and a successful one in turn.
  ASSERT_EQ(log.size(), 2 * cases.size());
  for (std::size_t i = 0; i < log.size(); i += 2) {
    EXPECT_EQ(log[i]["attempt"], 1);
    EXPECT_FALSE(log[i]["ok"].get<bool>()) << log[i];
    EXPECT_EQ(log[i + 1]["attempt"], 2);
    EXPECT_TRUE(log[i + 1]["ok"].get<bool>()) << log[i + 1];
  }
}

TEST_F(FleetRetryCli, WithoutRetriesTheLostRequestIsAFailure) {
  const std::string file = SaveDocument("p.$$$", 0, {{255, "ONCE"}});
  auto sim = StartBoard({"--library", "0", "--drop-first", "1"});
  OneBoard(sim->Path(), 0);
  const ProcessResult run = Fleet({"program", file});
  EXPECT_EQ(run.status, 1);
  const json result = OnlyResult(run);
  // The default is the opposite of what is expected, so a result without "ok" fails the check too.
  // The success tests use false for the same reason.
  EXPECT_FALSE(result.value("ok", true));
  EXPECT_EQ(result.value("attempts", 0), 1);
  EXPECT_EQ(result.value("message", ""), "Device not Respond.");
  EXPECT_EQ(LogLines().size(), 1u);
  // The result still says attempts 1, but the log line carries no attempt number when no retries
  // were asked for.
  EXPECT_FALSE(LogLines()[0].contains("attempt"));
}

TEST_F(FleetRetryCli, ARefusedConnectionIsRetriedWithGrowingWaitsThenReported) {
  OneBoard("tcp://127.0.0.1:" + std::to_string(ClosedPort()), 0);
  const std::string file = SaveDocument("p.$$$", 0, {{255, "NOBODY"}});
  // The waits are 0.05 s before the second attempt and 0.1 s before the third.
  const ProcessResult run = Fleet({"program", file, "--retries", "2", "--retry-wait", "0.05"});
  EXPECT_EQ(run.status, 1);
  const json result = OnlyResult(run);
  EXPECT_FALSE(result.value("ok", true));
  EXPECT_EQ(result.value("attempts", 0), 3);
  EXPECT_TRUE(result.value("message", "").ends_with("; after 3 attempts")) << result;
  EXPECT_NE(run.err.find("attempt 1 of 3 failed (connection refused or timed out)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("trying again in 0.05 s"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("attempt 2 of 3 failed (connection refused or timed out)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("trying again in 0.1 s"), std::string::npos) << run.err;
  const std::vector<json> log = LogLines();
  ASSERT_EQ(log.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(log[static_cast<std::size_t>(i)]["attempt"], i + 1);
}

TEST_F(FleetRetryCli, ALineAnotherProgramHoldsIsTriedAgainOnceItIsFree) {
  const std::string file = SaveDocument("p.$$$", 0, {{255, "LATER"}});
  auto sim = StartBoard({"--library", "0"});
  OneBoard(sim->Path(), 0);
  std::string holder, error;
  // The test process holds the lock itself, under the key made from the simulator's path, so the
  // program started below finds its line busy.
  auto held = TLineLock::TryTake(ChooseRuntimeFolder().folder, CanonicalLineKey(sim->Path()), "the retry test (pid 1)",
                                 holder, error);
  ASSERT_NE(held, nullptr) << error;

  // Stderr goes to a file so that it can be read while the program is still running.
  const std::string errFile = dir_.File("retry-err.txt");
  StartedProcess run(ProgramPath("banvero-cli"),
                     {"fleet", "program", file, "--boards", boardList_, "--board", "B1", "--json", "--ini", ini_,
                      "--wait", "0", "--retries", "5", "--retry-wait", "0.5"},
                     errFile);
  const std::string busy = "B1: attempt 1 of 6 failed (line busy)";
  // Polls for up to 200 times 25 ms, five seconds. Giving the line back before the message appears
  // could let the first attempt succeed, and then nothing would have been retried.
  for (int i = 0; i < 200 && ReadBytes(errFile).find(busy) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_NE(ReadBytes(errFile).find(busy), std::string::npos) << ReadBytes(errFile);
  held.reset();

  const ProcessResult done = run.Finish();
  EXPECT_EQ(done.status, 0) << done.err;
  const json result = OnlyResult(done);
  EXPECT_TRUE(result.value("ok", false)) << result;
  // A lower bound, because further attempts may find the line busy before the lock is given back.
  EXPECT_GE(result.value("attempts", 0), 2) << result;
  const auto events = sim->Events(1);
  ASSERT_EQ(events.size(), 1u) << "the board got the program once, after the line was free";
  EXPECT_TRUE(events[0]["ok"].get<bool>());
}

TEST_F(FleetRetryCli, AMissingDeviceIsNotRetried) {
  OneBoard(dir_.File("no-such-tty"), 0);
  const std::string file = SaveDocument("p.$$$", 0, {{255, "X"}});
  const ProcessResult run = Fleet({"program", file, "--retries", "3", "--retry-wait", "0.05"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(OnlyResult(run).value("attempts", 0), 1);
  // No attempt message may appear at all, although three retries were allowed.
  EXPECT_EQ(run.err.find("attempt 1 of"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace banvero::test
