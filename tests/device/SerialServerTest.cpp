// Transfers through a serial server we did not write (ser2net), started per
// test on a free loopback port in front of a board that reads at the line
// rate: raw TCP and telnet with RFC 2217, each verdict checked against what
// the board really stored.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>

#include "DeviceTestSupport.h"
#include "SerialServer.h"
#include "device/lines/PortError.h"
#include "device/transfer/TransferCommands.h"

namespace banvero::test {
namespace {

// The check sits in SetUp because the macro returns from the function it is used in; a skip or a
// fatal failure there keeps the test body from running.
class SerialServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BANVERO_NEEDS_PROGRAM("ser2net");
  }
};

// A ModBus board (library 3, 2400 bit/s) at address 5 that reads at its line rate.
board::TBoardOptions PacedModBusBoard() {
  board::TBoardOptions options;
  options.library = 3;
  options.address = 5;
  TLineSettings line;
  line.bitsPerSecond = 2400;
  options.characterMicroseconds = CharacterMicroseconds(line);
  return options;
}

// Every call builds its own PortRig, so each run opens a new connection to the same server.
// Address 5 is the one PacedModBusBoard answers to.
TTransferOutcome ProgramThrough(const std::string& url, TStrokeArray& document, bool insertError) {
  MapSettings settings;
  settings.Set("Common", "AnswerDelay", "150");
  settings.Set("Common", "InsertError", insertError ? "1" : "0");
  PortRig rig(url, &settings);
  return RunProgramDevice(rig.control, document, nullptr, 5, 0);
}

// The spoiled run stands between two good ones, so the last run shows that a rejected transfer
// does not upset the next. The stored count goes 1, 1, 2.
void GoodRejectedGood(const char* scheme, bool rfc2217, const std::string& text) {
  // The board is declared before the server, which opens its path, so the server is stopped first.
  PtyBoardThread board(PacedModBusBoard(), CharacterMicroseconds(TLineSettings{2400}));
  SerialServer server(board.Path(), rfc2217);
  TStrokeArray document;
  Fill(document, 3, {{255, text}});
  const ByteList stream = StreamOf(document);
  const std::vector<std::pair<bool, bool>> runs = {{false, true}, {true, false}, {false, true}};  // (insert error, done)
  std::size_t stored = 0;
  for (const auto& [insertError, done] : runs) {
    const TTransferOutcome outcome = ProgramThrough(server.Url(scheme), document, insertError);
    ASSERT_TRUE(outcome.opened) << outcome.openError.detail;
    EXPECT_EQ(outcome.Succeeded(), done) << "insert error " << insertError;
    if (done) ++stored;
    const auto programs = StoredPrograms(board, stored);
    // The count must match exactly: a spoiled program that the board stored all the same would
    // make it one too many.
    ASSERT_EQ(programs.size(), stored) << "insert error " << insertError;
    if (done) {
      EXPECT_EQ(programs.back().stream, stream) << "the board holds exactly what was sent";
    }
  }
}

TEST_F(SerialServerTest, RawTcpGivesTheRightVerdictRunAfterRun) {
  GoodRejectedGood("tcp://", false, std::string(300, 'R'));
}

// 0xFF is the telnet escape byte and must be doubled on the wire, so this text puts every one of
// its characters through the escaping.
TEST_F(SerialServerTest, Rfc2217CarriesAStreamFullOf0xFFWithTheRightVerdictRunAfterRun) {
  GoodRejectedGood("rfc2217://", true, std::string(300, '\xFF'));
}

// SerialServer configures its device for 9600 bit/s, so B2400 on the line can only come from the
// settings the client sends.
TEST_F(SerialServerTest, Rfc2217SetsTheServersLineToTheLibrarysSpeed) {
  PtyBoardThread board(PacedModBusBoard(), CharacterMicroseconds(TLineSettings{2400}));
  SerialServer server(board.Path(), true);
  MapSettings settings;
  PortRig rig(server.Url("rfc2217://"), &settings);
  SelectTransferSpeed(rig.port, 3, &settings);
  ASSERT_TRUE(rig.port.Open()) << rig.port.LastError().detail;
  termios t{};
  // Terminal settings belong to the device and not to a descriptor, so a second open sees what the
  // server set. O_NOCTTY keeps it from becoming the test's controlling terminal.
  const int fd = ::open(board.Path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetospeed(&t), B2400);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
}

TEST_F(SerialServerTest, RawTcpToATelnetPortFailsAtOnceNamingRfc2217AndSendsNothing) {
  WirePeer peer;
  SerialServer server(peer.Path(), true);
  MapSettings settings;
  PortRig rig(server.Url("tcp://"), &settings);
  TStrokeArray document;
  Fill(document, 0, {{255, "HELLO"}});
  const TTransferOutcome outcome = RunProgramDevice(rig.control, document, nullptr, 1, 0);
  EXPECT_FALSE(outcome.opened);
  EXPECT_EQ(outcome.openError.kind, TPortErrorKind::WrongProtocol);
  EXPECT_NE(outcome.openError.detail.find(server.Url("rfc2217://")), std::string::npos) << outcome.openError.detail;
  // Waiting for quiet first gives bytes still on their way through the server time to show up.
  peer.WaitQuiet(200);
  EXPECT_TRUE(peer.Received().empty());
}

}  // namespace
}  // namespace banvero::test
