// program --verify and fleet program --verify as processes against
// banvero-board processes: a board holding what it was sent passes, a board
// that refused the program (too small) and still holds its old one fails with
// the count of equal bytes, and a board that cannot be read is refused or
// reported as unconfirmed.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "CliBoardTest.h"
#include "DeviceTestSupport.h"
#include "device/transfer/ReadBackCheck.h"
#include "support/RunProcess.h"
#include "support/TransferLogLines.h"

namespace banvero::test {
namespace {

using nlohmann::json;

using Commands = std::vector<std::pair<int, std::string>>;

// The program a too small board refuses, and the older one it keeps: both start alike.
const Commands kOldProgram{{20, "HELLO"}, {255, "OLD"}};
const Commands kNewProgram{{20, "HELLO"}, {255, std::string(200, 'N')}, {9, "3"}};
constexpr const char* kSmall = "60";

class Verify : public CliBoardTest {
 protected:
  void SetUp() override {
    CliBoardTest::SetUp();
    ::setenv("XDG_STATE_HOME", dir_.File("state").c_str(), 1);
  }

  // A library 0 board at address 2 too small for kNewProgram, still holding kOldProgram.
  std::unique_ptr<BoardProcess> SmallBoard() {
    return StartBoard({"--library", "0", "--address", "2", "--capacity", kSmall, "--program",
                       SaveDocument("old.$$$", 0, kOldProgram)});
  }
  std::vector<json> LogLines() { return TransferLogLines(dir_.File("state/banvero/transfers.log")); }
};

// Bytes equal at the same position of the two programs' streams, counted here on their own.
std::size_t EqualBytes(const Commands& sent, const Commands& held) {
  TStrokeArray a;
  TStrokeArray b;
  Fill(a, 0, sent);
  Fill(b, 0, held);
  const ByteList x = StreamOf(a);
  const ByteList y = StreamOf(b);
  std::size_t equal = 0;
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) equal += x[i] == y[i] ? 1 : 0;
  return equal;
}

std::size_t StreamSize(const Commands& commands) {
  TStrokeArray document;
  Fill(document, 0, commands);
  return StreamOf(document).size();
}

TEST(ReadBackCompare, CountsEqualBytesPositionByPosition) {
  struct Case {
    TByteStream sent, received;
    std::size_t equal;
    bool matches;
  };
  const Case cases[] = {
      {{1, 2, 3, 0, 0}, {1, 2, 3, 0, 0}, 5, true},
      {{1, 2, 3, 0, 0}, {1, 2, 0, 0}, 3, false},        // the board kept less
      {{1, 2, 0, 0}, {1, 2, 0, 0, 9}, 4, false},        // the board gave back more
      {{1, 2, 3, 0, 0}, {1, 7, 3, 0, 0}, 4, false},     // one byte differs
      {{1, 2, 0, 0}, {}, 0, false},                     // nothing came back
  };
  for (const Case& c : cases) {
    const TReadBackCheck check = CompareStreams(c.sent, c.received);
    EXPECT_EQ(check.equal, c.equal);
    EXPECT_EQ(check.Matches(), c.matches);
    EXPECT_EQ(ReadBackText(check, false).empty(), c.matches);
  }
}

TEST_F(Verify, AProgramReadBackEqualIsVerifiedOnEveryReadableLibrary) {
  for (const int library : {0, 1, 2, 6, 9}) {
    SCOPED_TRACE(library);
    const std::string file = SaveDocument("in" + std::to_string(library) + ".$$$", library,
                                          {{20, "HELLO"}, {9, "3"}, {255, "ABC"}, {5, ""}, {13, "flash"}, {255, ""}});
    auto board = StartBoard({"--library", std::to_string(library), "--address", "2"});
    const ProcessResult run = Cli({"program", file, "--port", board->Path(), "--address", "2", "--verify"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "programmed; verified by reading back\n");
    const json line = LogLines().back();
    EXPECT_EQ(line["confirmed"], "read-back");
    EXPECT_EQ(line["message"], "programmed; verified by reading back");
    EXPECT_TRUE(line["ok"].get<bool>());
    // The log counts the program's bytes, not the read-back's requests.
    const auto events = board->Events(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"], "program");
    EXPECT_EQ(events[1]["event"], "read");
  }
}

TEST_F(Verify, ABoardHoldingSomethingElseFailsWithTheCountOfEqualBytes) {
  auto board = SmallBoard();
  const std::string file = SaveDocument("new.$$$", 0, kNewProgram);
  // Without --verify the same transfer looks like any unconfirmed one.
  ProcessResult run = Cli({"program", file, "--port", board->Path(), "--address", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Cli({"program", file, "--port", board->Path(), "--address", "2", "--verify"});
  EXPECT_EQ(run.status, 1);
  const std::string count = "read back " + std::to_string(EqualBytes(kNewProgram, kOldProgram)) + " of " +
                            std::to_string(StreamSize(kNewProgram)) + " bytes equal";
  EXPECT_NE(run.err.find(count), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the board holds something else"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  const json line = LogLines().back();
  EXPECT_FALSE(line["ok"].get<bool>());
  EXPECT_EQ(line["confirmed"], "none");
  EXPECT_NE(line["message"].get<std::string>().find(count), std::string::npos) << line.dump();
}

TEST_F(Verify, ALibraryThatCannotBeReadIsWrongUsageBeforeAnythingIsSent) {
  for (const int library : {3, 10, 12}) {
    SCOPED_TRACE(library);
    const std::string file = SaveDocument("u" + std::to_string(library) + ".$$$", library, {{255, "TEXT"}});
    auto board = StartBoard({"--library", std::to_string(library), "--address", "4"});
    const ProcessResult run = Cli({"program", file, "--port", board->Path(), "--address", "4", "--verify"});
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.err.find("library " + std::to_string(library)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cannot be read back"), std::string::npos) << run.err;
    EXPECT_TRUE(board->Events(1, 300).empty());
  }
}

TEST_F(Verify, AFleetRunGivesEachBoardItsOwnVerdict) {
  auto good = StartBoard({"--library", "0", "--address", "1"});
  auto small = SmallBoard();
  auto unreadable = StartBoard({"--library", "10", "--address", "3"});
  const std::string boards = dir_.Write(
      "boards.json", json{{"boards",
                           {{{"name", "good"}, {"port", good->Path()}, {"library", 0}, {"address", 1}},
                            {{"name", "small"}, {"port", small->Path()}, {"library", 0}, {"address", 2}},
                            {{"name", "rs485"}, {"port", unreadable->Path()}, {"library", 10}, {"address", 3}}}}}
                         .dump());
  // A file without a library marker: each board takes it in its own library.
  const std::string file = dir_.File("plain.$$$");
  {
    TStrokeArray document;
    Fill(document, 0, kNewProgram);
    const ByteList stream = StreamOf(document);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()),
                                                static_cast<std::streamsize>(stream.size()));
  }
  const ProcessResult run = Cli({"fleet", "program", file, "--all", "--verify", "--json", "--boards", boards});
  EXPECT_EQ(run.status, 1) << run.err;
  std::map<std::string, json> results;
  for (const json& result : json::parse(run.out)) results[result["board"].get<std::string>()] = result;
  ASSERT_EQ(results.size(), 3u) << run.out;
  EXPECT_TRUE(results["good"]["ok"].get<bool>());
  EXPECT_EQ(results["good"]["confirmed"], "read-back");
  EXPECT_EQ(results["good"]["message"], "programmed; verified by reading back");
  EXPECT_FALSE(results["small"]["ok"].get<bool>());
  EXPECT_EQ(results["small"]["confirmed"], "none");
  EXPECT_NE(results["small"]["message"].get<std::string>().find(
                "read back " + std::to_string(EqualBytes(kNewProgram, kOldProgram)) + " of"),
            std::string::npos)
      << results["small"].dump();
  EXPECT_TRUE(results["rs485"]["ok"].get<bool>());
  EXPECT_EQ(results["rs485"]["confirmed"], "none");
  EXPECT_EQ(results["rs485"]["message"], "sent; the board does not confirm; library 10 cannot be read back");
  std::map<std::string, std::string> logged;
  for (const json& line : LogLines()) logged[line["board"].get<std::string>()] = line["confirmed"];
  EXPECT_EQ(logged["good"], "read-back");
  EXPECT_EQ(logged["small"], "none");
  EXPECT_EQ(logged["rs485"], "none");
}

}  // namespace
}  // namespace banvero::test
