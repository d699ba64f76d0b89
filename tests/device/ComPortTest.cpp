// The serial port component on pseudo-terminals: opening and its errors,
// every bit rate, settings applied while open, the write time-out, polling,
// and closing without losing bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "DeviceTestSupport.h"
#include "device/lines/TermiosSpeed.h"

namespace banvero::test {
namespace {

TEST(ComPort, OpensAPseudoTerminalAndTellsWhyOthersFail) {
  Pty pty;
  TempDir dir;
  // An ordinary file can be opened but is no terminal, so it must be told apart from a missing
  // one.
  const std::string plainFile = dir.Write("not-a-port", "x");
  struct Case {
    std::string name;
    TPortErrorKind kind;
  };
  const std::vector<Case> cases = {
      {dir.File("missing"), TPortErrorKind::Missing},
      {plainFile, TPortErrorKind::NotSerial},
      {"COM9", TPortErrorKind::BadName},
      {"tcp://localhost:notaport", TPortErrorKind::BadName},
      {"tcp://127.0.0.1:1", TPortErrorKind::Unreachable},
  };
  for (const Case& c : cases) {
    TsComPort port;
    port.SetPortName(c.name);
    EXPECT_FALSE(port.Open()) << c.name;
    EXPECT_EQ(port.LastError().kind, c.kind) << c.name << ": " << port.LastError().detail;
    EXPECT_NE(port.LastError().detail.find(c.name.substr(0, 6)), std::string::npos) << port.LastError().detail;
  }
  TsComPort port;
  port.SetPortName(pty.Path());
  EXPECT_TRUE(port.Open()) << port.LastError().detail;
  EXPECT_TRUE(port.Connected());
}

TEST(ComPort, SecondOpenOfTheSamePortIsBusy) {
  Pty pty;
  TsComPort first, second;
  first.SetPortName(pty.Path());
  second.SetPortName(pty.Path());
  ASSERT_TRUE(first.Open());
  EXPECT_FALSE(second.Open());
  EXPECT_EQ(second.LastError().kind, TPortErrorKind::Busy);
  EXPECT_NE(second.LastError().detail.find(pty.Path()), std::string::npos);
  // Closing the first port is all that changes before the second try, so the earlier failure was
  // due to the lock alone.
  first.Close();
  EXPECT_TRUE(second.Open()) << "the lock goes with the close";
}

TEST(ComPort, LackOfRightsIsToldApartAndNamesTheGroup) {
  Pty pty;
  ASSERT_EQ(::chmod(pty.Path().c_str(), 0600), 0);
  // Root opens anything, so the attempt runs as an ordinary user in a child.
  const pid_t child = ::fork();
  // The child leaves through _exit so that it does not run the test framework's own cleanup a
  // second time. Codes 10 to 13 tell the parent which step failed: changing the user, an open that
  // succeeded, the wrong error kind, or a message without the group.
  if (child == 0) {
    if (::getuid() == 0 && ::setuid(65534) != 0) ::_exit(10);
    TsComPort port;
    port.SetPortName(pty.Path());
    if (port.Open()) ::_exit(11);
    if (port.LastError().kind != TPortErrorKind::NoRights) ::_exit(12);
    if (port.LastError().detail.find("group") == std::string::npos) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal has no exit code, so this must hold before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ComPort, EveryBitRateOfTheListIsSetForReal) {
  Pty pty;
  TsComPort port;
  port.SetPortName(pty.Path());
  ASSERT_TRUE(port.Open());
  for (int position = 0; position < kBaudRateCount; ++position) {
    const auto rate = static_cast<TComPortBaudRate>(position);
    port.SetComPortSpeed(rate);
    EXPECT_FALSE(port.LastError().Failed()) << port.LastError().detail;
    // The rate is read back from the terminal through another descriptor, so a value merely
    // remembered by the port object would not pass.
    EXPECT_EQ(ReadLineRate(pty.Keeper()), BaudRateValue(rate)) << position;
  }
}

TEST(ComPort, OpenOnAnOpenPortChangesNothing) {
  Pty pty;
  TsComPort port;
  port.SetPortName(pty.Path());
  // With no delay Poll returns without sleeping, which is enough because WaitUnread has already
  // seen the bytes arrive.
  port.SetComPortPollingDelay(0);
  ASSERT_TRUE(port.Open());
  pty.Write({1, 2, 3});
  // The bytes must be waiting before the second Open. If they came later, a purge would miss them
  // and the test would pass for the wrong reason.
  ASSERT_TRUE(pty.WaitUnread(3));
  Pty other;
  port.SetPortName(other.Path());
  port.SetComPort(pnCOM5);
  EXPECT_TRUE(port.Open());
  EXPECT_EQ(port.PortName(), pty.Path()) << "the name is ignored while open";
  // Setting COM5 while open is ignored as well, so the number is still the one the port started
  // with.
  EXPECT_EQ(port.ComPort(), pnCOM1);
  EXPECT_EQ(port.Poll(), 3) << "a second Open must not purge";
}

TEST(ComPort, ChangingTheSpeedWhileOpenDiscardsWhatWasReceived) {
  Pty pty;
  TsComPort port;
  port.SetPortName(pty.Path());
  port.SetComPortPollingDelay(0);
  ASSERT_TRUE(port.Open());
  pty.Write({1, 2, 3, 4});
  ASSERT_TRUE(pty.WaitUnread(4));
  port.SetComPortSpeed(br2400);
  // The four bytes were already waiting, so 0 here means that applying the new speed purged them.
  EXPECT_EQ(port.Poll(), 0);
  EXPECT_EQ(ReadLineRate(pty.Keeper()), 2400);
}

TEST(ComPort, WriteGivesUpAfterTheTimeOutCountedFromTheStart) {
  Pty pty;
  TsComPort port;
  port.SetPortName(pty.Path());
  port.SetOutputTimeout(200);
  ASSERT_TRUE(port.Open());
  // Output stopped from a second descriptor: the writer can only fill the terminal's buffer.
  ASSERT_EQ(::tcflow(pty.Keeper(), TCOOFF), 0);
  // Far more than the terminal can buffer, so the write is bound to get stuck.
  const std::vector<std::uint8_t> data(200000, 'x');
  const auto start = Clock::now();
  const int written = port.WriteBuffer(data.data(), static_cast<int>(data.size()));
  const long elapsed = MillisecondsSince(start);
  EXPECT_LT(written, static_cast<int>(data.size()));
  // The limit covers the whole call. If it started afresh after each partial write, the total
  // could grow well past 200 ms.
  EXPECT_GE(elapsed, 200);
  EXPECT_LT(elapsed, 1000);
  ::tcflow(pty.Keeper(), TCOON);
}

TEST(ComPort, PollSleepsItsDelayAndReportsOnlyRealData) {
  Pty pty;
  TsComPort port;
  port.SetPortName(pty.Path());
  port.SetComPortPollingDelay(60);
  std::vector<std::uint8_t> seen;
  int calls = 0;
  port.OnReceiveData = [&](const std::uint8_t* data, int size) {
    ++calls;
    seen.assign(data, data + size);
  };
  ASSERT_TRUE(port.Open());
  auto start = Clock::now();
  EXPECT_EQ(port.Poll(), 0);
  EXPECT_GE(MillisecondsSince(start), 60);
  // A poll that finds nothing must not call the handler with an empty block.
  EXPECT_EQ(calls, 0);
  pty.Write({0xCC, 0xCD, 0x55});
  ASSERT_TRUE(pty.WaitUnread(3));
  EXPECT_EQ(port.Poll(), 3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, (ByteList{0xCC, 0xCD, 0x55}));
  // The receive buffer still holds the bytes after the handler has returned, so a caller can use
  // either way to get at them.
  EXPECT_EQ(std::vector<std::uint8_t>(port.ReceiveBuffer(), port.ReceiveBuffer() + 3), seen);
}

TEST(ComPort, ClosingKeepsEveryQueuedByte) {
  Pty pty;
  std::vector<std::uint8_t> data(3000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  {
    TsComPort port;
    port.SetPortName(pty.Path());
    ASSERT_TRUE(port.Open());
    // A full count means only that the terminal took the bytes. The far end has read none of them
    // when the port closes at the end of this scope.
    ASSERT_EQ(port.WriteBuffer(data.data(), static_cast<int>(data.size())), 3000);
  }
  EXPECT_EQ(pty.ReadQuiet(100), data);
}

TEST(ComPort, OpeningAgainKeepsWhatTheFarEndHasNotReadYet) {
  Pty pty;
  // More than the far end's read buffer holds: the rest waits inside the terminal.
  std::vector<std::uint8_t> data(12000);
  // The values run from 1 to 251 and start again. A period of 251 does not line up with buffers
  // sized in powers of two, so a lost or swapped block shows up in the comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251 + 1);
  {
    TsComPort writer;
    writer.SetPortName(pty.Path());
    ASSERT_TRUE(writer.Open());
    ASSERT_EQ(writer.WriteBuffer(data.data(), static_cast<int>(data.size())), 12000);
  }
  TsComPort next;
  next.SetPortName(pty.Path());
  ASSERT_TRUE(next.Open());  // purges both queues as it applies its settings
  // All 12000 bytes belong to the first writer, and the purge of the second port must not have
  // reached them.
  EXPECT_EQ(pty.ReadQuiet(100), data);
}

TEST(ComPort, AVanishedFarEndEndsWritesAtOnce) {
  Pty pty;
  TsComPort port;
  port.SetPortName(pty.Path());
  port.SetOutputTimeout(4000);
  ASSERT_TRUE(port.Open());
  // Both ends the test holds are closed, so nothing keeps the terminal alive behind the open port.
  pty.CloseKeeper();
  pty.CloseMaster();
  const std::uint8_t byte = 0x41;
  const auto start = Clock::now();
  EXPECT_EQ(port.WriteBuffer(&byte, 1), 0);
  // Well below the 4000 ms time-out, so the write ended because the line was gone and not because
  // its time ran out.
  EXPECT_LT(MillisecondsSince(start), 1000);
  EXPECT_TRUE(port.LineLost());
}

TEST(ComPort, OutFreeIsTheBufferSizeWhileClosedOrIdle) {
  Pty pty;
  TsComPort port;
  port.SetComPortOutBufSize(1000);
  // With the port closed there is no queue to ask about, so the configured size is the answer.
  EXPECT_EQ(port.OutFree(), 1000);
  port.SetPortName(pty.Path());
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(port.OutFree(), 1000) << "a pseudo-terminal reports an empty queue";
}

}  // namespace
}  // namespace banvero::test
