// Finding the boards on a line: the address lists a user may give, which
// libraries can be scanned and how, and banvero-cli fleet scan over a bus of
// simulated boards where one holds a program and the others are empty.
#include <gtest/gtest.h>

#include "CliBoardTest.h"
#include "device/fleet/AddressScan.h"

namespace banvero::test {
namespace {

using nlohmann::json;

TEST(AddressScan, AddressListsAreRangesAndNumbersWithinTheBusAddresses) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<int> addresses;
  };
  // Both ends of 1..255 are tried, so 0 and 256 are refused even inside a range. In "3,1-2,2" the
  // given order stays and the last 2 is dropped, since the range 1-2 already gave it. A blank, an
  // empty text or a trailing comma is refused too.
  const std::vector<Case> cases = {
      {"1-4", true, {1, 2, 3, 4}},
      {"7", true, {7}},
      {"3,1-2,2", true, {3, 1, 2}},
      {"250-255", true, {250, 251, 252, 253, 254, 255}},
      {"0-4", false, {}},
      {"1-256", false, {}},
      {"4-1", false, {}},
      {"", false, {}},
      {"1,", false, {}},
      {"a-3", false, {}},
      {"1-2-3", false, {}},
      {" 1", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> addresses;
    std::string error;
    EXPECT_EQ(fleet::ParseAddressList(c.text, addresses, error), c.ok) << c.text;
    // The list is compared only when the text was accepted; what a refused text leaves in it is
    // not laid down here, only that a reason is given.
    if (c.ok) {
      EXPECT_EQ(addresses, c.addresses) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

TEST(AddressScan, ReadableLibrariesAreScannedByReadingOthersCannotBeHeard) {
  std::string why;
  EXPECT_EQ(fleet::ScanMethodFor(0, false, why), fleet::TScanMethod::Read);
  EXPECT_EQ(fleet::ScanMethodFor(9, true, why), fleet::TScanMethod::Read) << "reading wins over the clock";
  for (const int library : {3, 4, 10, 12}) {
    // Cleared on each round so that the reason found below belongs to this library and is not left
    // over from the one before.
    why.clear();
    EXPECT_EQ(fleet::ScanMethodFor(library, true, why), fleet::TScanMethod::None) << library;
    EXPECT_NE(why.find("cannot be read"), std::string::npos) << why;
  }
  // The board list accepts libraries 0..12, so 13 is the first number past the known ones.
  EXPECT_EQ(fleet::ScanMethodFor(13, false, why), fleet::TScanMethod::None);
}

class FleetScanCli : public CliBoardTest {};

TEST_F(FleetScanCli, FindsTheBoardsOfABusAndCallsAnEmptyBoardEmpty) {
  auto bus = StartBoard({"--library", "0", "--address", "2,5,7"});
  const std::string file = SaveDocument("five.$$$", 0, {{255, "FIVE"}});
  // Only address 5 gets a program, so 2 and 7 stay empty and the scan has all three states to tell
  // apart: program, empty and no answer.
  ProcessResult run = Cli({"program", file, "--port", bus->Path(), "--address", "5"});
  ASSERT_EQ(run.status, 0) << run.err;

  run = Cli({"fleet", "scan", "--port", bus->Path(), "--library", "0", "--addresses", "1-8", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  // With false as the last argument the parser does not throw on bad text; it gives a discarded
  // value, which the next check refuses while showing the output.
  const json scan = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(scan.is_object()) << run.out;
  EXPECT_EQ(scan["method"], "read");
  EXPECT_TRUE(scan["complete"].get<bool>());
  EXPECT_EQ(scan["answered"], json({2, 5, 7}));
  ASSERT_EQ(scan["addresses"].size(), 8u);
  for (const json& finding : scan["addresses"]) {
    const int address = finding["address"];
    const std::string expected = address == 5 ? "program" : address == 2 || address == 7 ? "empty" : "no answer";
    EXPECT_EQ(finding["state"], expected) << finding;
  }
  // The findings start at address 1, so index 4 is address 5, the board with the program.
  EXPECT_NE(scan["addresses"][4]["detail"].get<std::string>().find("holds"), std::string::npos) << scan["addresses"][4];

  run = Cli({"fleet", "scan", "--port", bus->Path(), "--library", "0", "--addresses", "4-7"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("address 5   program"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("address 7   empty"), std::string::npos) << run.out;
  // Of the addresses 4, 5, 6 and 7, only 5 and 7 have a board, and of these two only 7 is empty.
  EXPECT_NE(run.out.find("2 of 4 addresses answered: 5, 7 (1 empty)"), std::string::npos) << run.out;

  // The scan only read: the program stored at address 5 is the one sent, no board got another.
  int programs = 0;
  for (const json& event : bus->Events()) programs += event["event"] == "program" ? 1 : 0;
  EXPECT_EQ(programs, 1);
}

TEST_F(FleetScanCli, ABoardThatMissedARequestIsFoundWhenSilentAddressesAreAskedAgain) {
  auto bus = StartBoard({"--library", "0", "--address", "2,3", "--drop-first", "1"});
  // The lambda holds bus by reference, so after bus is replaced below it scans the line of the new
  // board process.
  auto answered = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"fleet", "scan", "--port", bus->Path(), "--library", "0", "--addresses", "1-3",
                                     "--json"};
    args.insert(args.end(), more.begin(), more.end());
    const ProcessResult run = Cli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const json scan = json::parse(run.out, nullptr, false);
    return scan.is_object() ? scan : json::object();
  };
  // Each board of the bus drops the first request for its own address.
  EXPECT_EQ(answered({})["answered"], json::array());
  // A fresh bus is needed because the first scan used up the dropped requests; on the old one both
  // boards would now answer at once.
  bus = StartBoard({"--library", "0", "--address", "2,3", "--drop-first", "1"});
  const json again = answered({"--retries", "1", "--retry-wait", "0.05"});
  EXPECT_EQ(again["answered"], json({2, 3}));
  ASSERT_EQ(again["addresses"].size(), 3u);
  // Address 1 has no board: one request and one retry make 2 attempts. Address 2 also needs 2, but
  // there the first request is dropped and the second is answered.
  EXPECT_EQ(again["addresses"][0]["attempts"], 2) << "a silent address is asked again";
  EXPECT_EQ(again["addresses"][1]["state"], "empty");
  EXPECT_EQ(again["addresses"][1]["attempts"], 2);
}

TEST_F(FleetScanCli, RefusesWhatItCannotDoBeforeTouchingTheLine) {
  auto board = StartBoard({"--library", "3", "--address", "1"});
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--library", "3", "--allow-clock"}, "cannot be read"},
      {{"--library", "0", "--addresses", "0-3"}, "--addresses"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"fleet", "scan", "--port", board->Path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = Cli(args);
    // Refused arguments end with status 64, while a line that cannot be opened ends with 1, as the
    // last test shows.
    EXPECT_EQ(run.status, 64) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // The port given is a working one with a board behind it, so an empty event list shows that the
  // refusal came before any request reached the board.
  EXPECT_TRUE(board->Events().empty());
}

TEST_F(FleetScanCli, AMissingLineFailsTheScan) {
  // Nothing creates this path in the temporary folder, so opening the port is what fails; the
  // arguments themselves are valid.
  const ProcessResult run = Cli({"fleet", "scan", "--port", dir_.File("no-tty"), "--library", "0", "--addresses", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(run.err.empty());
}

}  // namespace
}  // namespace banvero::test
