// Answers across a network: the board served by ser2net behind a relay that
// delays and jitters every chunk, so the answer wait must allow for the
// measured round trip; the per-line "answer=" and per-board "answer_ms"
// overrides; and serial lines that keep their fixed timing.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "DelayRelay.h"
#include "DeviceTestSupport.h"
#include "SerialServer.h"
#include "device/fleet/FleetProgram.h"
#include "device/fleet/FleetTransfer.h"
#include "device/lines/PortList.h"
#include "device/transfer/TransferCommands.h"

namespace banvero::test {
namespace {

// A board of the library at the address, reading at the library's line rate.
board::TBoardOptions PacedBoard(int library, int address) {
  board::TBoardOptions options;
  options.library = library;
  options.address = address;
  TLineSettings line;
  line.bitsPerSecond = LibraryBaudRate(library);
  options.characterMicroseconds = CharacterMicroseconds(line);
  return options;
}

long PacedCharacter(int library) {
  TLineSettings line;
  line.bitsPerSecond = LibraryBaudRate(library);
  return CharacterMicroseconds(line);
}

TTransferOutcome Program(const std::string& port, const MapSettings& settings, TStrokeArray& document, int address,
                         int boardAnswerMs = 0) {
  PortRig rig(port, &settings);
  rig.port.SetPortSettings(&settings);
  rig.control.SetBoardAnswerDelay(boardAnswerMs);
  return RunProgramDevice(rig.control, document, nullptr, address, 0);
}

class NetworkAnswer : public ::testing::Test {
 protected:
  void SetUp() override { BANVERO_NEEDS_PROGRAM("ser2net"); }
};

// ~100 ms one way with 1..50 ms of jitter: a cable's 50 ms default is heard
// because the line adds what it measures.
TEST_F(NetworkAnswer, ProgramsAreConfirmedBehindASlowJitteryNetworkWithTheDefaults) {
  struct Case {
    const char* scheme;
    bool rfc2217;
    int library;
    int address;
  };
  const Case cases[] = {{"tcp://", false, 3, 5}, {"rfc2217://", true, 3, 5}, {"tcp://", false, 0, 1}, {"rfc2217://", true, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + " library " + std::to_string(c.library));
    PtyBoardThread board(PacedBoard(c.library, c.address), PacedCharacter(c.library));
    SerialServer server(board.Path(), c.rfc2217);
    DelayRelay relay(server.Port(), 100, 50);
    TStrokeArray document;
    Fill(document, c.library, {{255, "FAR AWAY"}});
    MapSettings settings;  // no "AnswerDelay": the default
    for (int run = 1; run <= 2; ++run) {
      const TTransferOutcome outcome = Program(relay.Url(c.scheme), settings, document, c.address);
      ASSERT_TRUE(outcome.opened) << outcome.openError.detail;
      EXPECT_TRUE(outcome.Succeeded()) << "run " << run;
      const auto stored = StoredPrograms(board, static_cast<std::size_t>(run));
      ASSERT_EQ(stored.size(), static_cast<std::size_t>(run));
      EXPECT_EQ(stored.back().stream, StreamOf(document));
      ASSERT_TRUE(relay.WaitIdle(5000)) << "the server never closed run " << run;
    }
  }
}

// A server that drops what it has not passed on when the connection closes:
// a stream no answer follows (the simple protocol) only arrives whole when
// the line keeps the connection for the round trip before it closes.
TEST_F(NetworkAnswer, AStreamWithoutAnAnswerArrivesWholeAtAServerThatDropsItsTailOnHangUp) {
  for (const bool rfc2217 : {false, true}) {
    SCOPED_TRACE(rfc2217 ? "rfc2217://" : "tcp://");
    PtyBoardThread board(PacedBoard(0, 1), PacedCharacter(0));
    SerialServer server(board.Path(), rfc2217);
    DelayRelay relay(server.Port(), 100, 0, true);
    TStrokeArray document;
    Fill(document, 0, {{255, "EVERY LAST BYTE"}});
    MapSettings settings;
    const TTransferOutcome outcome = Program(relay.Url(rfc2217 ? "rfc2217://" : "tcp://"), settings, document, 1);
    ASSERT_TRUE(outcome.opened) << outcome.openError.detail;
    EXPECT_TRUE(outcome.Succeeded());
    const auto stored = StoredPrograms(board, 1);
    ASSERT_EQ(stored.size(), 1u) << "the board never got the whole stream";
    EXPECT_EQ(stored.back().stream, StreamOf(document));
  }
}

// 400 ms one way is beyond what a raw TCP connect can show (it is answered by
// the nearest hop): the defaults miss the answer, the line's "answer=" and the
// board's own delay both catch it, each through the path users take.
TEST_F(NetworkAnswer, ASlowerLineIsHeardWithItsLineOrBoardAnswerDelay) {
  PtyBoardThread board(PacedBoard(3, 5), PacedCharacter(3));
  SerialServer server(board.Path(), false);
  DelayRelay relay(server.Port(), 400, 0);
  TStrokeArray document;
  Fill(document, 3, {{255, "SLOW"}});

  MapSettings plain;
  plain.Set("Ports", "COM3", relay.Url("tcp://"));
  EXPECT_FALSE(Program("COM3", plain, document, 5).Succeeded()) << "the relay must be slower than the defaults allow";
  ASSERT_EQ(StoredPrograms(board, 1).size(), 1u) << "the board stored it all the same";
  ASSERT_TRUE(relay.WaitIdle(5000));

  MapSettings perLine;
  perLine.Set("Ports", "COM3", relay.Url("tcp://") + " answer=1200");
  const TTransferOutcome line = Program("COM3", perLine, document, 5);
  ASSERT_TRUE(line.opened) << line.openError.detail;
  EXPECT_TRUE(line.Succeeded());
  ASSERT_TRUE(relay.WaitIdle(5000));

  fleet::TFleetBoard entry;
  entry.name = "far";
  entry.port = "COM3";
  entry.library = 3;
  entry.address = 5;
  entry.answerMs = 1200;
  const fleet::TFleetProgram program = fleet::FleetProgramOf("far.$$$", StreamOf(document));
  fleet::PrepareFleetTransfers();
  fleet::TFleetRequest request;
  request.program = &program;
  request.settings = &plain;
  request.messageText = [](int number) { return "message " + std::to_string(number); };
  const fleet::TFleetResult result = fleet::RunBoardTransfer(entry, request);
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(StoredPrograms(board, 3).size(), 3u);
}

// A silent far end: the cable waits its delay and not a moment more; the
// network line waits the delay plus at least the allowance's floor.
TEST(NetworkAnswerTiming, OnlyNetworkLinesStretchTheAnswerWait) {
  MapSettings settings;
  settings.Set("Common", "AnswerDelay", "100");

  WirePeer cable;
  PortRig serial(cable.Path(), &settings);
  ASSERT_TRUE(serial.port.Open());
  EXPECT_EQ(serial.port.RoundTrip(), nullptr);
  auto start = Clock::now();
  EXPECT_TRUE(serial.control.Answer().empty());
  long elapsed = MillisecondsSince(start);
  EXPECT_GE(elapsed, 100);
  EXPECT_LT(elapsed, 100 + 150) << "a serial line keeps its fixed wait";

  // A listener that never accepts still completes the connect: a server whose board says nothing.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int port = FreeLoopbackPort();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  PortRig network("tcp://127.0.0.1:" + std::to_string(port), &settings);
  ASSERT_TRUE(network.port.Open()) << network.port.LastError().detail;
  ASSERT_NE(network.port.RoundTrip(), nullptr);
  start = Clock::now();
  EXPECT_TRUE(network.control.Answer().empty());
  elapsed = MillisecondsSince(start);
  const auto floor = std::chrono::duration_cast<std::chrono::milliseconds>(TRoundTrip::kFloor).count();
  EXPECT_GE(elapsed, 100 + floor);
  EXPECT_LT(elapsed, 100 + floor + 400);
  network.port.Close();
  ::close(listener);
}

// Board over line over common, whatever the line; a bad "answer=" fails the open and names the line.
TEST(NetworkAnswerTiming, TheAnswerDelayComesFromBoardThenLineThenCommon) {
  Pty pty;
  struct Case {
    const char* common;  // nullptr: not set
    const char* options;
    int board;
    int expected;
  };
  const Case cases[] = {{nullptr, "", 0, 50},         {"300", "", 0, 300},          {"300", " answer=700", 0, 700},
                        {"300", " answer=700", 900, 900}, {"5000", "", 0, 1000},       {nullptr, "\tanswer=40", 0, 40},
                        {"300", "", 2500, 2500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " board " + std::to_string(c.board));
    MapSettings settings;
    if (c.common != nullptr) settings.Set("Common", "AnswerDelay", c.common);
    settings.Set("Ports", "COM4", pty.Path() + c.options);
    PortRig rig("COM4", &settings);
    rig.port.SetPortSettings(&settings);
    rig.control.SetBoardAnswerDelay(c.board);
    ASSERT_TRUE(rig.port.Open()) << rig.port.LastError().detail;
    EXPECT_EQ(rig.control.AnswerDelay(), c.expected);
  }
}

TEST(NetworkAnswerTiming, ABadAnswerOptionFailsTheOpenNamingTheLine) {
  for (const char* bad : {" answer=", " answer=39", " answer=5001", " answer=3e2", " answer=-5", " answer=300ms",
                          " answer=99999999999", " answr=300"}) {
    SCOPED_TRACE(bad);
    MapSettings settings;
    settings.Set("Ports", "COM2", std::string("tcp://127.0.0.1:9") + bad);
    TsComPort port;
    port.SetPortName("COM2");
    port.SetPortSettings(&settings);
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.LastError().kind, TPortErrorKind::BadName);
    EXPECT_NE(port.LastError().detail.find("COM2"), std::string::npos) << port.LastError().detail;
    EXPECT_NE(port.LastError().detail.find(std::string(bad).substr(1)), std::string::npos) << port.LastError().detail;
  }
}

TEST(NetworkAnswerTiming, PortEntriesSplitTheDeviceFromItsOptions) {
  struct Case {
    std::string text;
    std::string device;
    int answer;
  };
  const Case cases[] = {{"tcp://host:4001 answer=300", "tcp://host:4001", 300},
                        {"  rfc2217://[::1]:2217   answer=5000  ", "rfc2217://[::1]:2217", 5000},
                        {"/dev/ttyUSB0", "/dev/ttyUSB0", 0},
                        {"/tmp/my boards/tty answer=80", "/tmp/my boards/tty", 80},
                        {"/tmp/a=b", "/tmp/a=b", 0},
                        {"", "", 0}};
  for (const Case& c : cases) {
    TPortEntry entry;
    std::string why;
    ASSERT_TRUE(ParsePortEntry(c.text, entry, why)) << c.text << ": " << why;
    EXPECT_EQ(entry.device, c.device) << c.text;
    EXPECT_EQ(entry.answerMs, c.answer) << c.text;
  }
  MapSettings settings;
  settings.Set("Ports", "COM6", "tcp://192.0.2.1:4001 answer=250");
  EXPECT_EQ(ComDevicePath(6, &settings, {}), "tcp://192.0.2.1:4001") << "menus and line keys see the device alone";
  TsComPort port;
  port.SetPortName("COM6");
  port.SetPortSettings(&settings);
  EXPECT_EQ(port.DevicePath(), "tcp://192.0.2.1:4001");
}

TEST(NetworkAnswerTiming, TheRoundTripFollowsItsSamplesWithinBounds) {
  using std::chrono::milliseconds;
  TRoundTrip trip;
  EXPECT_FALSE(trip.Measured());
  trip.Sample(milliseconds(-5));
  EXPECT_EQ(trip.Smoothed(), milliseconds(0));
  EXPECT_EQ(trip.Allowance(), TRoundTrip::kFloor) << "a connect answered at once still leaves room for the server";
  for (int i = 0; i < 40; ++i) trip.Sample(milliseconds(300));
  EXPECT_NEAR(std::chrono::duration_cast<milliseconds>(trip.Smoothed()).count(), 300, 5);
  EXPECT_GE(trip.Allowance(), milliseconds(500));
  trip.Sample(std::chrono::hours(1));
  EXPECT_LE(trip.Smoothed(), TRoundTrip::kLongestSample);
  EXPECT_EQ(trip.Allowance(), TRoundTrip::kCeiling);
  EXPECT_EQ(trip.AnswerGap(), TRoundTrip::kGapCeiling);
}

}  // namespace
}  // namespace banvero::test
