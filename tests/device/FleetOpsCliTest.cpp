// banvero-cli fleet status, check, reconcile and gc against simulated buses:
// a board changed behind the fleet's back is found drifted by reading it
// back, named by command, and repaired (and only it); a board that does not
// answer is unreachable in the status and the metrics; the program store
// keeps what recent log lines refer to. Rollback gives boards back what they
// held at a moment; an override stands until expire restores the board's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "DeviceTestSupport.h"
#include "shell/Sha256.h"
#include "support/RunProcess.h"
#include "support/TransferLogLines.h"

namespace banvero::test {
namespace {

using nlohmann::json;

// Both lists hold the same command 20 and differ only in the text of command 255, the second
// entry. A board holding kOther where kHall is wanted therefore shows exactly one difference,
// reported as "command 2: text differs".
const std::vector<std::pair<int, std::string>> kHall = {{20, "PLATFORM"}, {255, "TRAIN AT 9"}};
const std::vector<std::pair<int, std::string>> kOther = {{20, "PLATFORM"}, {255, "BUS AT 7"}};

// Runs banvero-cli as a child process for each step, so what one command learns reaches the next
// only through the transfer log and program store under the temporary state folder. A test calls
// Bus first, because that writes the board list which Cli and Status hand to the program. It then
// compares three views: the tool's own report, the files it leaves behind, and the events the
// simulated bus recorded.
class FleetOpsCli : public ::testing::Test {
 protected:
  // Pointing XDG_STATE_HOME into the temporary folder puts the log and the store at state/banvero
  // inside it, where the tests read them and where no real fleet state is touched.
  void SetUp() override {
    ini_ = dir_.Write("Banvero.ini", "[Common]\nAnswerDelay=300\n");
    ::setenv("XDG_STATE_HOME", dir_.File("state").c_str(), 1);
  }

  // Builds a document for library 0, the library Bus gives its boards. A failed save is recorded
  // as a test failure, but the path is returned all the same and the test goes on.
  std::string SaveDocument(const std::string& name, const std::vector<std::pair<int, std::string>>& commands) {
    TStrokeArray document;
    Fill(document, 0, commands);
    const std::string file = dir_.File(name);
    EXPECT_EQ(document.SaveToFile(0, file), 0);
    return file;
  }
  // A paced bus of library 0 boards at `addresses`, listed as B<address> in the group "hall".
  std::unique_ptr<BoardProcess> Bus(const std::vector<int>& present, const std::vector<int>& listed) {
    // The simulated boards come from `present` and the board list from `listed`, so an address
    // only in `listed` is a board that never answers. {1, 2} becomes the argument "1,2".
    std::string addresses;
    for (const int address : present) addresses += (addresses.empty() ? "" : ",") + std::to_string(address);
    auto bus = std::make_unique<BoardProcess>(std::vector<std::string>{"--library", "0", "--address", addresses,
                                                                        "--pace"},
                                              dir_.File("events.log"));
    json boards = json::array();
    for (const int address : listed) {
      boards.push_back({{"name", "B" + std::to_string(address)}, {"port", bus->Path()}, {"library", 0},
                        {"address", address}, {"groups", {"hall"}}});
    }
    // Overwrites any earlier list. A test that needs other groups writes boards.json again after
    // calling Bus.
    boards_file_ = dir_.Write("boards.json", json{{"boards", boards}}.dump());
    return bus;
  }
  // Turns {"check", "--json"} into fleet check --json --ini <ini_> --boards <boards_file_>.
  // Commands outside the fleet group, such as gc or a direct program, go through RunProgram
  // instead.
  ProcessResult Cli(std::vector<std::string> args) {
    args.insert(args.end(), {"--ini", ini_, "--boards", boards_file_});
    args.insert(args.begin(), "fleet");
    return RunProgram(ProgramPath("banvero-cli"), args);
  }
  static std::map<std::string, json> ByBoard(const ProcessResult& run) {
    std::map<std::string, json> rows;
    // With exceptions turned off, output that is not JSON gives a discarded value, which is no
    // array. The check below then fails with both output streams shown, and the caller gets an
    // empty map.
    const json all = json::parse(run.out, nullptr, false);
    EXPECT_TRUE(all.is_array()) << run.out << run.err;
    if (all.is_array())
      for (const json& row : all) rows[row["board"].get<std::string>()] = row;
    return rows;
  }
  // Leaves out --ini, unlike Cli. It also expects exit code 0 whatever state the boards are in: a
  // drifted board makes check exit with 1, but not status.
  std::map<std::string, json> Status() {
    const ProcessResult run =
        RunProgram(ProgramPath("banvero-cli"), {"fleet", "status", "--json", "--boards", boards_file_});
    EXPECT_EQ(run.status, 0) << run.err;
    return ByBoard(run);
  }
  // The programs the bus stored, one entry per successful program event.
  static std::vector<json> Programs(const BoardProcess& bus) {
    // Tests take the size of this list before a command and compare it afterwards, which proves
    // from the bus side whether anything was sent, independently of what the tool reports.
    std::vector<json> programs;
    for (const json& event : bus.Events())
      if (event["event"] == "program" && event["ok"].get<bool>()) programs.push_back(event);
    return programs;
  }
  // A stored program has its SHA-256 in hex as its file name, so a hash from the log or the status
  // leads straight to the file.
  std::string Stored(const std::string& sha) { return dir_.File("state/banvero/programs/" + sha); }
  static std::string FileSha(const std::string& file) {
    std::string sha;
    EXPECT_TRUE(FileSha256Hex(file, sha));
    return sha;
  }

  // A moment as rollback and override take it: local time to the second.
  static std::string LocalText(std::time_t when) {
    // The text carries no zone offset, since rollback refuses a moment that has one. Fractions of
    // a second are lost, which is why tests comparing moments leave more than a second between
    // them.
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
  }
  static void SleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  }

  TempDir dir_;
  std::string ini_;
  // Empty until Bus has run; Cli and Status pass it on as it is.
  std::string boards_file_;
};

// Follows one drift from start to end: program both boards, change one directly, find it with
// check, see it in the status, report it with reconcile, and mend it with reconcile --repair. The
// order matters, because each step relies on what the earlier ones left in the log.
TEST_F(FleetOpsCli, ABoardChangedBehindTheFleetsBackIsFoundDriftedAndOnlyItIsRepaired) {
  auto bus = Bus({1, 2}, {1, 2});
  const std::string hall = SaveDocument("hall.$$$", kHall);
  const std::string hallSha = FileSha(hall);
  ProcessResult run = Cli({"program", hall, "--all", "--verify"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(Stored(hallSha)), ReadBytes(hall)) << "the program sent is kept under its hash";
  for (const json& line : TransferLogLines(dir_.File("state/banvero/transfers.log")))
    EXPECT_EQ(line["sha256"], hallSha);

  // Someone programs board 2 directly, not through the board list.
  const std::string other = SaveDocument("other.$$$", kOther);
  // Addressing the board by port and address bypasses the board list. The status afterwards still
  // says in_sync because it does not ask the board; only the check further down reads it back.
  run = RunProgram(ProgramPath("banvero-cli"),
                   {"program", other, "--port", bus->Path(), "--address", "2", "--ini", ini_});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Status()["B2"]["state"], "in_sync") << "nothing the fleet knows of says otherwise yet";

  std::filesystem::create_directory(dir_.File("metrics"));
  run = Cli({"check", "--json", "--metrics", dir_.File("metrics/banvero.prom")});
  // One drifted board is enough for exit code 1, although the other is in sync.
  EXPECT_EQ(run.status, 1) << run.err;
  auto checked = ByBoard(run);
  EXPECT_EQ(checked["B1"]["state"], "in_sync");
  EXPECT_EQ(checked["B2"]["state"], "drifted");
  // The number is the position in the document counted from 1, not the command code: the differing
  // entry is command 255 in second place.
  EXPECT_EQ(checked["B2"]["differences"], json::array({"command 2: text differs"}));
  const std::string metrics = ReadBytes(dir_.File("metrics/banvero.prom"));
  // A drifted board still answers, so it counts as up with no failures while its in_sync value is
  // 0. The metrics keep the two conditions apart.
  for (const char* line : {"banvero_board_in_sync{board=\"B1\"} 1", "banvero_board_in_sync{board=\"B2\"} 0",
                           "banvero_board_up{board=\"B2\"} 1", "banvero_board_consecutive_failures{board=\"B2\"} 0"}) {
    // The newlines on both sides make the match cover a whole line, so a value of 1 is not found
    // inside a value such as 10.
    EXPECT_NE(metrics.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << metrics;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.File("metrics")), {}), 1)
      << "written in place, no temporary file left";

  // Same question as before the check, different answer: check recorded what it read, and status
  // now reports it along with the differences.
  auto status = Status();
  EXPECT_EQ(status["B1"]["state"], "in_sync");
  EXPECT_EQ(status["B1"]["sha256"], hallSha);
  EXPECT_EQ(status["B2"]["state"], "drifted");
  EXPECT_EQ(status["B2"]["differences"], json::array({"command 2: text differs"}));
  const std::string heldSha = status["B2"]["sha256"].get<std::string>();
  EXPECT_NE(heldSha, hallSha);
  EXPECT_TRUE(std::filesystem::is_regular_file(Stored(heldSha))) << "what the board held is kept to look at";

  // The desired state names the program through the group, relative to its own folder.
  std::filesystem::create_directory(dir_.File("site"));
  const std::string desired = dir_.Write("site/desired.json", R"({"groups": {"hall": "../hall.$$$"}})");
  // Taken after the direct programming, so that the counts below measure reconcile alone.
  const std::size_t programsBefore = Programs(*bus).size();
  run = Cli({"reconcile", "--desired", desired, "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  auto reconciled = ByBoard(run);
  EXPECT_EQ(reconciled["B1"]["state"], "in_sync");
  EXPECT_EQ(reconciled["B2"]["state"], "drifted");
  EXPECT_EQ(reconciled["B2"]["differences"], json::array({"command 2: text differs"}));
  EXPECT_EQ(Programs(*bus).size(), programsBefore) << "without --repair nothing is sent";

  run = Cli({"reconcile", "--desired", desired, "--repair", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  reconciled = ByBoard(run);
  EXPECT_EQ(reconciled["B1"]["state"], "in_sync");
  EXPECT_EQ(reconciled["B2"]["state"], "repaired") << reconciled["B2"];
  const std::vector<json> programs = Programs(*bus);
  // An assertion rather than an expectation, because the next line takes the last element and
  // needs the list not to be empty.
  ASSERT_EQ(programs.size(), programsBefore + 1) << "only the drifted board gets a transfer";
  EXPECT_EQ(programs.back()["address"], 2);
  status = Status();
  EXPECT_EQ(status["B2"]["state"], "in_sync");
  EXPECT_EQ(status["B2"]["sha256"], hallSha);
  EXPECT_EQ(Cli({"reconcile", "--desired", desired}).status, 0) << "in sync at the end";
}

// B4 is in the board list but has no simulated board behind it, while B1 answers on the same bus.
TEST_F(FleetOpsCli, ABoardThatDoesNotAnswerIsUnreachableInStatusAndMetrics) {
  auto bus = Bus({1}, {1, 4});
  const std::string hall = SaveDocument("hall.$$$", kHall);
  ASSERT_EQ(Cli({"program", hall, "--board", "B1", "--verify"}).status, 0);
  const std::string metrics = dir_.File("banvero.prom");
  // The first of two checks. Each is a process of its own, so the failure count of 2 expected for
  // B4 below shows that the count is carried over in the stored state.
  ProcessResult run = Cli({"check", "--metrics", metrics});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("1 of 2 boards drifted or cannot be reached"), std::string::npos) << run.err;
  run = Cli({"check", "--metrics", metrics, "--json"});
  EXPECT_EQ(ByBoard(run)["B4"]["state"], "unreachable");
  const std::string text = ReadBytes(metrics);
  // B4 has never answered, so its last success is given as 0; the check after the loop makes sure
  // that B1, which did answer, has another value there.
  for (const char* line : {"banvero_board_up{board=\"B4\"} 0", "banvero_board_up{board=\"B1\"} 1",
                           "banvero_board_consecutive_failures{board=\"B4\"} 2",
                           "banvero_board_last_success_timestamp_seconds{board=\"B4\"} 0"}) {
    EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("banvero_board_last_success_timestamp_seconds{board=\"B1\"} 0\n"), std::string::npos);
  // The --failing filter drops B1 and leaves a single row. The exit code stays 0 even though that
  // row is unreachable.
  run = RunProgram(ProgramPath("banvero-cli"), {"fleet", "status", "--failing", "--json", "--boards", boards_file_});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto failing = ByBoard(run);
  ASSERT_EQ(failing.size(), 1u) << run.out;
  EXPECT_EQ(failing.at("B4")["state"], "unreachable");
  EXPECT_EQ(failing.at("B4")["consecutive_failures"], 2);
}

TEST_F(FleetOpsCli, ReconcileStopsOnABadDesiredStateBeforeAnyTransfer) {
  auto bus = Bus({1}, {1});
  // Replaces the list written by Bus so that B1 belongs to two groups. Without the second group
  // the "groups disagree" case could not arise.
  const json list = {{"boards",
                      {{{"name", "B1"}, {"port", bus->Path()}, {"library", 0}, {"address", 1},
                        {"groups", {"hall", "east"}}}}}};
  boards_file_ = dir_.Write("boards.json", list.dump());
  SaveDocument("hall.$$$", kHall);
  struct Case {
    const char* name;
    std::string desired;  // "" for a file that is not there
    int status;
    const char* says;
  };
  // A file that is not there gives exit code 1, content that cannot be used gives 2. In the last
  // case other.$$$ is never written, yet the code is 2: the conflict between the groups is
  // reported ahead of the missing program.
  const Case cases[] = {
      {"missing file", "", 1, "no-such.json"},
      {"not JSON", "{", 2, "no JSON object"},
      {"missing program", R"({"boards": {"B1": "gone.$$$"}})", 1, "gone.$$$"},
      {"groups disagree", R"({"groups": {"hall": "hall.$$$", "east": "other.$$$"}})", 2,
       "give the board its own entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.desired.empty() ? dir_.File("no-such.json") : dir_.Write("desired.json", c.desired);
    // --repair is given on purpose, so that a transfer would be allowed and the empty event list
    // at the end means something.
    const ProcessResult run = Cli({"reconcile", "--desired", file, "--repair"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_TRUE(bus->Events().empty()) << "no board was asked anything";
}

// Needs no bus: the store and the log are written by hand, and gc decides from these alone. RECENT
// is named by a recent log line, OLD only by one from 2020, and ORPHAN by none.
TEST_F(FleetOpsCli, GcKeepsWhatRecentLogLinesReferTo) {
  const std::string store = dir_.File("state/banvero/programs/");
  std::filesystem::create_directories(store);
  std::filesystem::permissions(dir_.File("state"), std::filesystem::perms::owner_all);
  // Stores the bytes under their own hash, as the program store does, and returns the hash for use
  // in log lines.
  auto entry = [&](const std::string& bytes) {
    const std::string sha = Sha256Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its mode is changed and before gc looks at it.
    std::ofstream(store + sha, std::ios::binary) << bytes;
    ::chmod((store + sha).c_str(), 0600);
    return sha;
  };
  const std::string recent = entry("RECENT");
  const std::string old = entry("OLD");
  const std::string orphan = entry("ORPHAN");
  const std::string log = dir_.File("state/banvero/transfers.log");
  // The year 2099 keeps the second line within the 30 days whenever the test runs, and 2020 keeps
  // the first one outside them.
  std::ofstream(log) << R"({"time":"2020-01-01T10:00:00+00:00","command":"program","ok":true,"sha256":")" << old
                     << "\"}\n"
                     << R"({"time":")" << "2099-01-01T10:00:00+00:00"
                     << R"(","command":"program","ok":true,"sha256":")" << recent << "\"}\n";
  ::chmod(log.c_str(), 0600);
  EXPECT_EQ(RunProgram(ProgramPath("banvero-cli"), {"gc"}).status, 64) << "--keep-days is required";
  const ProcessResult run = RunProgram(ProgramPath("banvero-cli"), {"gc", "--keep-days", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(store + recent));
  EXPECT_FALSE(std::filesystem::exists(store + old));
  EXPECT_FALSE(std::filesystem::exists(store + orphan));
  EXPECT_NE(run.out.find("removed 2"), std::string::npos) << run.out;

  // A log that cannot be read removes nothing.
  std::filesystem::remove(log);
  // A directory in place of the log makes reading fail for every user, whereas a mode without read
  // permission would not stop root. With --keep-days 0 and no readable log, gc must give up with
  // exit code 1 instead of treating the stored programs as unreferenced.
  std::filesystem::create_directory(log);
  EXPECT_EQ(RunProgram(ProgramPath("banvero-cli"), {"gc", "--keep-days", "0"}).status, 1);
  EXPECT_TRUE(std::filesystem::exists(store + recent));
}

// Programs the right file, notes a moment, programs the wrong file, and goes back to that moment.
TEST_F(FleetOpsCli, RollbackGivesEachBoardWhatItHeldThenAndDryRunSendsNothing) {
  auto bus = Bus({1, 2}, {1, 2});
  const std::string hall = SaveDocument("hall.$$$", kHall);
  const std::string hallSha = FileSha(hall);
  // Five seconds before the first transfer, a moment at which the log holds nothing about the
  // boards.
  const std::time_t beforeAll = std::time(nullptr) - 5;
  ASSERT_EQ(Cli({"program", hall, "--all", "--verify"}).status, 0);
  // Moments are whole seconds, so the pauses give `good` a second of its own. If the first
  // transfer ends at 10.9, `good` is taken at 12.0 and the wrong program starts after 13.1;
  // without the pauses, two of them could share a second.
  SleepSeconds(1.1);
  const std::string good = LocalText(std::time(nullptr));
  SleepSeconds(1.1);
  const std::string wrong = SaveDocument("wrong.$$$", kOther);
  ASSERT_EQ(Cli({"program", wrong, "--all", "--verify"}).status, 0);
  const std::size_t sent = Programs(*bus).size();

  ProcessResult run = Cli({"rollback", "--to", good, "--all", "--dry-run", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const auto& [board, row] : ByBoard(run)) {
    EXPECT_EQ(row["sha256"], hallSha) << board;
    EXPECT_EQ(row["file"], hall) << board;
  }
  // The dry run already exits with 1 when a board has no known program, so it foretells the
  // refusal of the real run below.
  run = Cli({"rollback", "--to", LocalText(beforeAll), "--board", "B1", "--dry-run"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("nothing is known"), std::string::npos) << run.out;
  run = Cli({"rollback", "--to", LocalText(beforeAll), "--board", "B1"});
  EXPECT_EQ(run.status, 1) << "a board without a known program stops the rollback";
  EXPECT_EQ(Programs(*bus).size(), sent) << "neither a dry run nor a refused rollback sends anything";

  run = Cli({"rollback", "--to", good, "--all", "--verify", "--retries", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Programs(*bus).size(), sent + 2);
  const json lastLine = TransferLogLines(dir_.File("state/banvero/transfers.log")).back();
  EXPECT_EQ(lastLine["source"], "fleet");
  EXPECT_EQ(lastLine["command"], "program");
  EXPECT_EQ(lastLine["note"], "rollback");
  EXPECT_EQ(lastLine["sha256"], hallSha);

  // Read back independently of the rollback's own verification.
  run = Cli({"check", "--json"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const auto& [board, row] : ByBoard(run)) EXPECT_EQ(row["state"], "in_sync") << board;
  EXPECT_EQ(Status()["B2"]["sha256"], hallSha);

  run = RunProgram(ProgramPath("banvero-cli"), {"fleet", "history", "--board", "B2", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> held;
  // History runs from oldest to newest. The read-back by check adds an entry too, which is why the
  // last hash appears twice.
  for (const json& entry : json::parse(run.out)) held.push_back(entry["sha256"].get<std::string>());
  EXPECT_EQ(held, (std::vector<std::string>{hallSha, FileSha(wrong), hallSha, hallSha}))
      << "program, wrong program, rollback, check";

  // A word, a space in place of the T, a zone offset, and a day that does not exist. The last must
  // be refused rather than carried over to 2 March. Exit code 64 marks them as wrong usage, unlike
  // the 1 for a moment without a known program.
  for (const char* bad : {"yesterday", "2026-12-18 08:00", "2026-12-18T08:00+01:00", "2026-02-30T08:00"})
    EXPECT_EQ(Cli({"rollback", "--to", bad, "--all"}).status, 64) << bad;
}

TEST_F(FleetOpsCli, AnOverrideStandsUntilItsEndAndExpireRestoresTheBoard) {
  auto bus = Bus({1}, {1});
  const std::string hall = SaveDocument("hall.$$$", kHall);
  const std::string hallSha = FileSha(hall);
  ASSERT_EQ(Cli({"program", hall, "--all", "--verify"}).status, 0);
  const std::string event = SaveDocument("event.$$$", kOther);
  // The override, the refused attempts and the first expire must finish within these four seconds,
  // since that expire is expected to find nothing ended.
  const std::time_t until = std::time(nullptr) + 4;
  ProcessResult run = Cli({"override", event, "--board", "B1", "--until", LocalText(until), "--priority", "5",
                           "--verify"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto status = Status();
  EXPECT_EQ(status["B1"]["override"], FileSha(event));
  EXPECT_FALSE(status["B1"]["override_until"].is_null());

  const std::size_t sent = Programs(*bus).size();
  // Priority 4 loses to the standing 5 even with an end one hour later. The message names what
  // stands in the way by the first 12 digits of its hash and by its end.
  run = Cli({"override", hall, "--all", "--until", LocalText(until + 3600), "--priority", "4"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(FileSha(event).substr(0, 12)), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("until " + LocalText(until)), std::string::npos) << run.err;
  EXPECT_EQ(Cli({"override", event, "--all", "--until", LocalText(until - 3600)}).status, 64)
      << "an end already past";

  run = Cli({"expire"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Programs(*bus).size(), sent) << "nothing has ended yet";

  // time() drops the fraction, so the extra 1.2 seconds carry the wait past the end. With 3
  // seconds left it sleeps 4.2. If the end has already passed by more than that, the duration is
  // negative and the sleep returns at once.
  SleepSeconds(static_cast<double>(until - std::time(nullptr)) + 1.2);
  run = Cli({"expire", "--verify"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Programs(*bus).size(), sent + 1);
  // The restoring transfer is logged with the board's own program, both hash and path, and so
  // becomes what status and check measure the board against.
  const json restored = TransferLogLines(dir_.File("state/banvero/transfers.log")).back();
  EXPECT_EQ(restored["note"], "expire");
  EXPECT_EQ(restored["sha256"], hallSha);
  EXPECT_EQ(restored["file"], hall);
  status = Status();
  EXPECT_TRUE(status["B1"]["override"].is_null()) << status["B1"];
  EXPECT_EQ(status["B1"]["sha256"], hallSha);
  run = Cli({"check", "--json"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ByBoard(run)["B1"]["state"], "in_sync");
  // The override has been cleared by now, so a repeated expire succeeds without a transfer and can
  // be run at intervals.
  EXPECT_EQ(Cli({"expire"}).status, 0);
  EXPECT_EQ(Programs(*bus).size(), sent + 1) << "a cleared override is not restored twice";
}

}  // namespace
}  // namespace banvero::test
