// banvero-cli fleet against simulated buses: banvero-board processes with
// several addresses each, some behind ser2net (raw and RFC 2217), one board
// missing and one that refuses every program it receives. Every other board must be
// served, each result must be right, and the transfer log must hold a line per board.
#include <gtest/gtest.h>

#include <filesystem>

#include <map>
#include <set>

#include "DeviceTestSupport.h"
#include "SerialServer.h"
#include "shell/Sha256.h"
#include "support/RunProcess.h"
#include "support/TransferLogLines.h"
#include "support/StartedProcess.h"

namespace banvero::test {
namespace {

using nlohmann::json;

class FleetCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = dir_.Write("Banvero.ini", "[Common]\nAnswerDelay=300\n");
    ::setenv("XDG_STATE_HOME", dir_.File("state").c_str(), 1);
  }

  std::string SaveDocument(const std::string& name, int library,
                           const std::vector<std::pair<int, std::string>>& commands) {
    TStrokeArray document;
    Fill(document, library, commands);
    const std::string file = dir_.File(name);
    EXPECT_EQ(document.SaveToFile(0, file), 0);
    return file;
  }
  std::unique_ptr<BoardProcess> StartBoard(std::vector<std::string> args) {
    return std::make_unique<BoardProcess>(args, dir_.File("events-" + std::to_string(++boards_) + ".log"));
  }
  // RunProgram passes our environment on: the log goes to the test's state folder.
  ProcessResult Cli(std::vector<std::string> args) {
    args.insert(args.end(), {"--ini", ini_, "--boards", boards_file_});
    args.insert(args.begin(), "fleet");
    return RunProgram(ProgramPath("banvero-cli"), args);
  }
  // The same command left running, for a test that acts while it runs.
  std::unique_ptr<StartedProcess> StartCli(std::vector<std::string> args) {
    args.insert(args.end(), {"--ini", ini_, "--boards", boards_file_});
    args.insert(args.begin(), "fleet");
    return std::make_unique<StartedProcess>(ProgramPath("banvero-cli"), args, dir_.File("cli-err.txt"));
  }
  // A bus of `count` library 0 boards that take bytes at the line's pace, and a list naming them B1, B2...
  std::unique_ptr<BoardProcess> PacedBus(int count) {
    std::string addresses;
    json boards = json::array();
    for (int i = 1; i <= count; ++i) addresses += (i > 1 ? "," : "") + std::to_string(i);
    auto bus = StartBoard({"--library", "0", "--address", addresses, "--pace"});
    for (int i = 1; i <= count; ++i)
      boards.push_back({{"name", "B" + std::to_string(i)}, {"port", bus->Path()}, {"library", 0}, {"address", i}});
    boards_file_ = dir_.Write("boards.json", json{{"boards", boards}}.dump());
    return bus;
  }
  // Results of a --json run by board name.
  static std::map<std::string, json> ByBoard(const ProcessResult& run) {
    std::map<std::string, json> results;
    const json all = json::parse(run.out, nullptr, false);
    EXPECT_TRUE(all.is_array()) << run.out << run.err;
    if (!all.is_array()) return results;
    for (const json& result : all) results[result["board"].get<std::string>()] = result;
    return results;
  }
  // The successful program events of one simulated board of a bus, by address.
  static std::map<int, std::string> StoredStreams(const BoardProcess& bus, std::size_t count) {
    std::map<int, std::string> streams;
    for (const json& event : bus.Events(count)) {
      if (event["event"] == "program" && event["ok"].get<bool>())
        streams[event.value("board", event["address"].get<int>())] = event["stream"];
    }
    return streams;
  }
  std::vector<json> LogLines() { return TransferLogLines(dir_.File("state/banvero/transfers.log")); }

  TempDir dir_;
  std::string ini_;
  std::string boards_file_;
  int boards_ = 0;
};

std::string StreamHex(int library, const std::vector<std::pair<int, std::string>>& commands) {
  TStrokeArray document;
  Fill(document, library, commands);
  const ByteList stream = StreamOf(document);
  static const char* const kHex = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : stream) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  return hex;
}

TEST_F(FleetCli, EveryBoardThatCanBeServedIsAndEachResultSaysHowItWent) {
  BANVERO_NEEDS_PROGRAM("ser2net");
  // Bus A: three simple boards on one pseudo-terminal (address 4 is missing).
  auto busA = StartBoard({"--library", "0", "--address", "1,2,3"});
  // Bus B: two ModBus boards behind a serial server speaking RFC 2217.
  auto busB = StartBoard({"--library", "3", "--address", "5,6"});
  SerialServer serverB(busB->Path(), true);
  // Line C: a ModBus board that refuses every program with an error answer (no room), behind raw TCP.
  auto lineC = StartBoard({"--library", "3", "--address", "7", "--capacity", "4"});
  SerialServer serverC(lineC->Path(), false);
  const std::string urlB = serverB.Url("rfc2217://");
  const std::string urlC = serverC.Url("tcp://");
  const json list = {{"boards",
                      {{{"name", "A1"}, {"port", busA->Path()}, {"library", 0}, {"address", 1}, {"groups", {"simple"}}},
                       {{"name", "A2"}, {"port", busA->Path()}, {"library", 0}, {"address", 2}, {"groups", {"simple"}}},
                       {{"name", "A4 missing"}, {"port", busA->Path()}, {"library", 0}, {"address", 4},
                        {"groups", {"simple"}}},
                       {{"name", "B5"}, {"port", urlB}, {"library", 3}, {"address", 5}, {"groups", {"modbus"}}},
                       {{"name", "B6"}, {"port", urlB}, {"library", 3}, {"address", 6}, {"groups", {"modbus"}}},
                       {{"name", "C7 full"}, {"port", urlC}, {"library", 3}, {"address", 7}, {"groups", {"modbus"}}}}}};
  boards_file_ = dir_.Write("boards.json", list.dump(2));
  const std::vector<std::pair<int, std::string>> simple = {{20, "PLATFORM"}, {255, "TRAIN AT 9"}};
  const std::vector<std::pair<int, std::string>> modbus = {{255, "MODBUS LINE"}};
  const std::string simpleFile = SaveDocument("simple.$$$", 0, simple);
  const std::string modbusFile = SaveDocument("modbus.$$$", 3, modbus);

  // The library 0 file to every board: the ModBus boards refuse it before anything is sent.
  ProcessResult run = Cli({"program", simpleFile, "--all", "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  auto results = ByBoard(run);
  ASSERT_EQ(results.size(), 6u) << run.out;
  EXPECT_TRUE(results["A1"]["ok"].get<bool>()) << results["A1"].dump();
  EXPECT_TRUE(results["A2"]["ok"].get<bool>()) << results["A2"].dump();
  EXPECT_FALSE(results["A4 missing"]["ok"].get<bool>());
  EXPECT_EQ(results["A4 missing"]["message"], "Device not Respond.");
  for (const char* name : {"B5", "B6", "C7 full"}) {
    EXPECT_FALSE(results[name]["ok"].get<bool>());
    EXPECT_NE(results[name]["message"].get<std::string>().find("refused"), std::string::npos) << results[name];
    EXPECT_EQ(results[name]["bytes"], 0) << "nothing was sent";
  }
  EXPECT_EQ(results["A1"]["port"], busA->Path());
  EXPECT_EQ(results["A2"]["address"], 2);
  EXPECT_GT(results["A1"]["bytes"].get<long long>(), 0);
  EXPECT_GE(results["A1"]["seconds"].get<double>(), 0.0);
  const auto storedA = StoredStreams(*busA, 2);
  EXPECT_EQ(storedA, (std::map<int, std::string>{{1, StreamHex(0, simple)}, {2, StreamHex(0, simple)}}))
      << "board 3 of the bus was not chosen and heard nothing for itself";

  // The ModBus file to its group, through the serial servers: the full board takes the frames and
  // refuses the program (a ModBus board says so by withholding its final answer).
  run = Cli({"program", modbusFile, "--group", "modbus"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("ok     B5"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ok     B6"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("FAILED C7 full"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("A1"), std::string::npos) << "only the group";
  EXPECT_EQ(StoredStreams(*busB, 2), (std::map<int, std::string>{{5, StreamHex(3, modbus)}, {6, StreamHex(3, modbus)}}));
  const auto refused = lineC->Events(1);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_FALSE(refused[0]["ok"].get<bool>()) << refused[0];

  // Every clock: only the missing board fails.
  run = Cli({"settime", "--all", "--json"});
  EXPECT_EQ(run.status, 1);
  results = ByBoard(run);
  ASSERT_EQ(results.size(), 6u);
  for (const auto& [name, result] : results) EXPECT_EQ(result["ok"].get<bool>(), name != "A4 missing") << result;

  // One log line per board and transfer: 6 + 3 + 6.
  const std::vector<json> log = LogLines();
  ASSERT_EQ(log.size(), 15u);
  std::map<std::string, int> perBoard;
  for (const json& line : log) {
    ++perBoard[line["board"].get<std::string>()];
    EXPECT_EQ(line["source"], "fleet");
    if (line["command"] == "program") {
      EXPECT_EQ(line["sha256"].get<std::string>().size(), 64u) << line;
    }
  }
  EXPECT_EQ(perBoard, (std::map<std::string, int>{{"A1", 2}, {"A2", 2}, {"A4 missing", 2}, {"B5", 3}, {"B6", 3},
                                                   {"C7 full", 3}}));
}

TEST_F(FleetCli, ReadWritesAFilePerReadableBoard) {
  auto bus = StartBoard({"--library", "6", "--address", "1,2"});
  boards_file_ = dir_.Write("boards.json", json{{"boards",
                                                 {{{"name", "left/one"}, {"port", bus->Path()}, {"library", 6}, {"address", 1}},
                                                  {{"name", "right"}, {"port", bus->Path()}, {"library", 6}, {"address", 2}}}}}
                                                   .dump());
  const std::string left = SaveDocument("left.$$$", 6, {{255, "LEFT"}});
  // A fly-in text and a running string: the board sends them back as one text, the file holds two commands.
  const std::string right = SaveDocument("right.$$$", 6, {{20, "RIGHT"}, {255, "WORLD"}});
  ASSERT_EQ(Cli({"program", left, "--board", "left/one"}).status, 0);
  ASSERT_EQ(Cli({"program", right, "--board", "right"}).status, 0);
  const std::string out = dir_.File("out");
  std::filesystem::create_directory(out);
  const ProcessResult run = Cli({"read", out, "--all"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("read 1 command into " + out + "/left_one.$$$"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("read 2 commands into " + out + "/right.$$$"), std::string::npos) << run.out;
  EXPECT_EQ(ReadBytes(out + "/left_one.$$$"), ReadBytes(left)) << "each board kept its own program";
  EXPECT_EQ(ReadBytes(out + "/right.$$$"), ReadBytes(right));

  // Names that would share a file are refused before any board is asked.
  boards_file_ = dir_.Write("boards.json", json{{"boards",
                                                 {{{"name", "a/b"}, {"port", bus->Path()}, {"library", 6}, {"address", 1}},
                                                  {{"name", "a:b"}, {"port", bus->Path()}, {"library", 6}, {"address", 2}}}}}
                                                   .dump());
  const ProcessResult clash = Cli({"read", out, "--all"});
  EXPECT_EQ(clash.status, 64);
  EXPECT_NE(clash.err.find("the same file a_b.$$$"), std::string::npos) << clash.err;
}

TEST_F(FleetCli, ADoubleBoardGetsBothHalvesAndBothClocks) {
  // The two boards of a double board on one line: a bus of two addresses.
  auto pair = StartBoard({"--library", "5", "--address", "3,4"});
  boards_file_ = dir_.Write("boards.json", json{{"boards", {{{"name", "door"}, {"port", pair->Path()}, {"library", 5},
                                                              {"address", 3}, {"address2", 4}}}}}
                                                   .dump());
  const std::string file = SaveDocument("door.$$$", 5, {{255, "left"}});
  SaveDocument("door.$$1", 5, {{255, "right"}});
  ProcessResult run = Cli({"program", file, "--all"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(StoredStreams(*pair, 2), (std::map<int, std::string>{{3, StreamHex(5, {{255, "left"}})},
                                                                  {4, StreamHex(5, {{255, "right"}})}}));
  run = Cli({"settime", "--all"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::set<int> clocks;
  for (const json& event : pair->Events(4)) {
    if (event["event"] == "clock" && event["ok"].get<bool>()) clocks.insert(event["board"].get<int>());
  }
  EXPECT_EQ(clocks, (std::set<int>{3, 4}));
}

// A long program, so a paced board takes a noticeable time over it.
std::vector<std::pair<int, std::string>> LongProgram(char fill) {
  return {{255, std::string(120, fill)}, {20, "PLATFORM"}, {255, std::string(120, fill)}};
}

TEST_F(FleetCli, AFileReplacedDuringTheRunChangesNothingTheRunSends) {
  auto bus = PacedBus(3);
  const auto programA = LongProgram('A');
  const std::string file = SaveDocument("program.$$$", 0, programA);
  const std::string bytesA = ReadBytes(file);
  auto cli = StartCli({"program", file, "--all"});
  ASSERT_TRUE(cli->WaitForLine("B1", 20000)) << "the first board's result";
  // Replaced as an editor saves: a new file renamed over the old one.
  const std::string replacement = SaveDocument("replacement.$$$", 0, LongProgram('B'));
  std::filesystem::rename(replacement, file);
  const ProcessResult run = cli->Finish();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string streamA = StreamHex(0, programA);
  EXPECT_EQ(StoredStreams(*bus, 3), (std::map<int, std::string>{{1, streamA}, {2, streamA}, {3, streamA}}));
  const std::string shaA = Sha256Hex(reinterpret_cast<const std::uint8_t*>(bytesA.data()), bytesA.size());
  const std::vector<json> log = LogLines();
  ASSERT_EQ(log.size(), 3u);
  for (const json& line : log) EXPECT_EQ(line["sha256"], shaA) << line;
}

TEST_F(FleetCli, TwoRunsOnOneLineTakeTurnsAndEverySpellingOfTheLineIsThatLine) {
  auto bus = PacedBus(3);
  // B2 and B3 reach the bus under other names: a link and a path through "..".
  const std::string link = dir_.File("bus-link");
  std::filesystem::create_symlink(bus->Path(), link);
  json boards = json::parse(ReadBytes(boards_file_));
  boards["boards"][1]["port"] = link;
  boards["boards"][2]["port"] = "/dev/.." + bus->Path();
  boards_file_ = dir_.Write("boards.json", boards.dump());
  const std::string first = SaveDocument("first.$$$", 0, LongProgram('A'));
  const std::string second = SaveDocument("second.$$$", 0, {{255, "second run"}});

  auto running = StartCli({"program", first, "--all", "--json"});
  ASSERT_FALSE(bus->Events(1, 20000).empty()) << "the first run never reached the bus";
  const ProcessResult next = Cli({"program", second, "--all", "--json", "--wait", "120"});
  const ProcessResult done = running->Finish();
  for (const ProcessResult* run : {&done, &next}) {
    ASSERT_EQ(run->status, 0) << run->out << run->err;
    for (const auto& [name, result] : ByBoard(*run)) EXPECT_TRUE(result["ok"].get<bool>()) << result;
  }
  EXPECT_NE(next.err.find("waiting for"), std::string::npos) << "the second run says what it waits for: " << next.err;
  const auto events = bus->Events(6);
  ASSERT_EQ(events.size(), 6u);
  for (const json& event : events) EXPECT_TRUE(event["ok"].get<bool>()) << event;
}

TEST_F(FleetCli, ASignalMidRunLeavesAResultAndALogLineForEveryBoard) {
  struct Case {
    int signal;
    int status;  // as a shell reports a command the signal ended
  };
  for (const Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}}) {
    SCOPED_TRACE("signal " + std::to_string(c.signal));
    std::filesystem::remove(dir_.File("state/banvero/transfers.log"));
    // One slow bus of six boards: when the first has its program, the last is still far off.
    auto bus = PacedBus(6);
    const std::string file = SaveDocument("program.$$$", 0, LongProgram('A'));
    auto cli = StartCli({"program", file, "--all", "--json"});
    ASSERT_FALSE(bus->Events(1, 20000).empty()) << "the first board never got its program";
    cli->Signal(c.signal);
    const ProcessResult run = cli->Finish();
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find("interrupted by signal " + std::to_string(c.signal)), std::string::npos) << run.err;
    auto results = ByBoard(run);
    ASSERT_EQ(results.size(), 6u) << run.out;
    EXPECT_TRUE(results["B1"]["ok"].get<bool>()) << "the board done before the signal keeps its result";
    EXPECT_EQ(results["B6"]["message"], "interrupted") << "the last board never started";
    for (const auto& [name, result] : results) {
      if (!result["ok"].get<bool>()) {
        EXPECT_EQ(result["message"].get<std::string>().rfind("interrupted", 0), 0u) << result;
      }
    }
    const std::vector<json> log = LogLines();
    ASSERT_EQ(log.size(), 6u);
    for (const json& line : log) {
      EXPECT_EQ(line["message"], results[line["board"].get<std::string>()]["message"]) << line;
    }
  }
}

TEST_F(FleetCli, EachVerdictSaysWhatConfirmsIt) {
  // A simple board too small for the program hears it all and keeps nothing, and says nothing back;
  // a ModBus board answers the end of its program.
  auto small = StartBoard({"--library", "0", "--address", "1", "--capacity", "100"});
  auto modbus = StartBoard({"--library", "3", "--address", "5"});
  boards_file_ = dir_.Write("boards.json", json{{"boards",
                                                 {{{"name", "small"}, {"port", small->Path()}, {"library", 0}, {"address", 1}},
                                                  {{"name", "modbus"}, {"port", modbus->Path()}, {"library", 3}, {"address", 5}}}}}
                                                   .dump());
  struct Case {
    const char* board;
    std::string file;
    const char* message;
    const char* confirmed;
  };
  const Case cases[] = {
      {"small", SaveDocument("simple.$$$", 0, LongProgram('A')), "sent; the board does not confirm", "none"},
      {"modbus", SaveDocument("modbus.$$$", 3, {{255, "MODBUS LINE"}}), "programmed", "board"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    const ProcessResult run = Cli({"program", c.file, "--board", c.board, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json result = ByBoard(run)[c.board];
    EXPECT_EQ(result["message"], c.message);
    EXPECT_EQ(result["confirmed"], c.confirmed);
    const json line = LogLines().back();
    EXPECT_EQ(line["message"], c.message);
    EXPECT_EQ(line["confirmed"], c.confirmed);
  }
}

TEST_F(FleetCli, ABadListOrChoiceStopsBeforeAnyTransfer) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::string good = R"({"boards": [{"name": "P1", "port": "/dev/null", "library": 0, "address": 1}]})";
  const std::string cut = dir_.Write("cut.$$$", std::string("\0\x14HELLO", 7));
  const Case cases[] = {
      {"syntax", "{\"boards\": [\n  {\"name\": \"P1\",,}\n]}", {"list"}, 2, "boards.json:2: not valid JSON"},
      {"field", "{\"boards\": [\n {\"name\": \"P1\",\n  \"port\": \"COM1\",\n  \"library\": 14, \"address\": 1}]}",
       {"list"}, 2, "boards.json:4: board \"P1\": \"library\" must be a whole number 0..12"},
      {"unknown board", good, {"settime", "--board", "P9"}, 64, "no board is named \"P9\""},
      {"unknown group", good, {"settime", "--group", "east"}, 64, "no board is in the group \"east\""},
      {"no choice", good, {"settime"}, 64, ""},
      {"truncated file", good, {"program", cut, "--all"}, 1, "cut.$$$ is truncated"},
      {"unmapped COM number", "{\"boards\": [\n {\"name\": \"P8\", \"port\": \"COM8\", \"library\": 0, \"address\": 1}]}", {"list"}, 2,
       "boards.json:2: board \"P8\": COM8: no serial port with that number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boards_file_ = dir_.Write("boards.json", c.list);
    const ProcessResult run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  boards_file_ = dir_.Write("boards.json", R"({"boards": [{"name": "P8", "port": "COM8", "library": 0, "address": 1}]})");
  ini_ = dir_.Write("mapped.ini", "[Ports]\nCOM8=/dev/null\n");
  EXPECT_EQ(Cli({"list"}).status, 0) << "a mapped COM number loads";
  boards_file_ = dir_.File("no-such.json");
  EXPECT_EQ(Cli({"list"}).status, 1);
  EXPECT_TRUE(LogLines().empty()) << "nothing was sent, nothing is logged";
}

}  // namespace
}  // namespace banvero::test
