// Program Device, Read Device and Synchronize Time as commands: settings,
// both boards of a double board, equal addresses, a port that does not open,
// and the messages each outcome leads to.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "device/lines/TermiosSpeed.h"
#include "device/transfer/BoardReason.h"
#include "device/transfer/TransferCommands.h"

namespace banvero::test {
namespace {

// Where each simple-protocol handshake begins on the wire: (address byte, request).
std::vector<std::pair<int, int>> Handshakes(const ByteList& wire) {
  // Looks for the three bytes 0xCC, address, request, where the request is 0x24 or 0x44 and the
  // address is not zero. For example CC CD 24 gives (0xCD, 0x24). Writing the bound as i + 2 <
  // size keeps a wire shorter than three bytes from wrapping the unsigned arithmetic.
  std::vector<std::pair<int, int>> found;
  for (std::size_t i = 0; i + 2 < wire.size(); ++i) {
    if (wire[i] == 0xCC && (wire[i + 2] == 0x24 || wire[i + 2] == 0x44) && wire[i + 1] != 0x00) {
      found.emplace_back(wire[i + 1], wire[i + 2]);
      // Together with the loop's own step this moves past the whole triple, so its bytes cannot
      // begin another match.
      i += 2;
    }
  }
  return found;
}

// Member order matters: port_rig is given the address of settings, and control refers to both, so
// they are built in that order and destroyed in reverse. The view's callbacks capture this, so a
// Rig must stay where it was built while control lives.
struct Rig {
  explicit Rig(const std::string& path) : port_rig(path, &settings) {
    settings.Set("Common", "AnswerDelay", "150");
    control = std::make_unique<TTransferControl>(
        port_rig.port, &settings,
        TTransferView{{}, [this] { ++starts; }, {}, [this] { ++ends; }, {}});
  }
  MapSettings settings;
  PortRig port_rig;
  std::unique_ptr<TTransferControl> control;
  int starts = 0;
  int ends = 0;
};

// The address byte on the wire is 0xCC plus the board's address, so addresses 1 and 2 appear as
// 0xCD and 0xCE. Both boards are served within one start and one end of the progress display.
TEST(TransferCommands, ADoubleBoardProgramsBothBoardsWithTheirAddresses) {
  WirePeer peer;
  Rig rig(peer.Path());
  TStrokeArray main, second;
  Fill(main, 4, {{255, "first"}});
  Fill(second, 4, {{255, "second"}});
  const TTransferOutcome outcome = RunProgramDevice(*rig.control, main, &second, 1, 2);
  peer.WaitQuiet(60);
  EXPECT_TRUE(outcome.Succeeded());
  ASSERT_EQ(outcome.boards.size(), 2u);
  EXPECT_EQ(outcome.boards[1].document, 1);
  EXPECT_EQ(Handshakes(peer.Received()), (std::vector<std::pair<int, int>>{{0xCD, 0x24}, {0xCE, 0x24}}));
  EXPECT_TRUE(OutcomeMessages(TTransferCommand::ProgramDevice, outcome).empty());
  EXPECT_EQ(rig.starts, 1);
  EXPECT_EQ(rig.ends, 1);
  EXPECT_FALSE(rig.port_rig.port.Connected()) << "the port is open only for the command";
}

// The clash is found only after the first board has been served: one board outcome, one handshake
// on the wire, and message 18 in place of the second transfer.
TEST(TransferCommands, EqualAddressesStopBeforeTheSecondBoard) {
  WirePeer peer;
  Rig rig(peer.Path());
  TStrokeArray main, second;
  Fill(main, 7, {{255, "first"}});
  Fill(second, 7, {{255, "second"}});
  const TTransferOutcome outcome = RunProgramDevice(*rig.control, main, &second, 3, 3);
  peer.WaitQuiet(60);
  EXPECT_EQ(outcome.boards.size(), 1u) << "the first board is programmed";
  EXPECT_EQ(OutcomeMessages(TTransferCommand::ProgramDevice, outcome), (std::vector<int>{18}));
  EXPECT_EQ(Handshakes(peer.Received()).size(), 1u);
}

// The port path does not exist, yet the empty document gives no message, which shows that the
// command stops before it tries to open the port. With one command added, the same call gets as
// far as the failed open.
TEST(TransferCommands, NothingHappensForAnEmptyDocumentAndAMissingPortIsMessageZero) {
  TStrokeArray main;
  main.SetLibrary(0);
  Rig rig("/nonexistent/port");
  TTransferOutcome outcome = RunProgramDevice(*rig.control, main, nullptr, 0, 0);
  EXPECT_FALSE(outcome.ran);
  EXPECT_TRUE(OutcomeMessages(TTransferCommand::ProgramDevice, outcome).empty());

  main.Add(255, "x");
  outcome = RunProgramDevice(*rig.control, main, nullptr, 0, 0);
  EXPECT_TRUE(outcome.ran);
  EXPECT_FALSE(outcome.opened);
  EXPECT_EQ(outcome.openError.kind, TPortErrorKind::Missing);
  EXPECT_EQ(OutcomeMessages(TTransferCommand::ProgramDevice, outcome), (std::vector<int>{0}));
  EXPECT_EQ(rig.starts, 0) << "no progress display without a port";
}

// With an empty second document both clocks are set, giving two outcomes and two handshakes; with
// a command in it only the first board is served.
TEST(TransferCommands, SynchronizeTimeSetsTheSecondBoardOnlyWhileItsDocumentIsEmpty) {
  for (const bool secondHasCommands : {false, true}) {
    WirePeer peer;
    Rig rig(peer.Path());
    TStrokeArray main, second;
    Fill(main, 5, {{255, "first"}});
    second.SetLibrary(5);
    if (secondHasCommands) second.Add(255, "x");
    const TTransferOutcome outcome = RunSynchronizeTime(*rig.control, main, &second, 1, 2);
    peer.WaitQuiet(60);
    EXPECT_EQ(outcome.boards.size(), secondHasCommands ? 1u : 2u);
    EXPECT_EQ(Handshakes(peer.Received()).size(), secondHasCommands ? 1u : 2u);
    EXPECT_EQ(rig.starts, 0) << "setting the clock shows no progress";
  }
}

TEST(TransferCommands, EachBoardIsReportedBeforeTheNextIsServed) {
  // Each board's outcome is told while the port is still open and before the
  // next board's handshake goes out, for both commands that serve two boards.
  for (const TTransferCommand command : {TTransferCommand::ProgramDevice, TTransferCommand::SynchronizeTime}) {
    WirePeer peer;
    Rig rig(peer.Path());
    TStrokeArray main, second;
    Fill(main, 5, {{255, "first"}});
    if (command == TTransferCommand::ProgramDevice) {
      Fill(second, 5, {{255, "second"}});
    } else {
      second.SetLibrary(5);
    }
    struct Report {
      int document;
      bool portOpen;
      std::size_t handshakesSent;
    };
    std::vector<Report> reports;
    // Waiting for a quiet wire lets the current board's bytes arrive before they are counted. If
    // the second handshake went out before the first report, the first count would be 2 instead of
    // 1.
    const auto report = [&](const TBoardOutcome& b) {
      peer.WaitQuiet(60);
      reports.push_back({b.document, rig.port_rig.port.Connected(), Handshakes(peer.Received()).size()});
    };
    const TTransferOutcome outcome = command == TTransferCommand::ProgramDevice
                                         ? RunProgramDevice(*rig.control, main, &second, 1, 2, report)
                                         : RunSynchronizeTime(*rig.control, main, &second, 1, 2, report);
    EXPECT_TRUE(outcome.Succeeded());
    ASSERT_EQ(reports.size(), 2u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].document, static_cast<int>(i));
      EXPECT_TRUE(reports[i].portOpen);
      EXPECT_EQ(reports[i].handshakesSent, i + 1) << "board " << i;
    }
  }
}

// The service byte setting is accepted with spaces around it, so " 7 " gives 7, while the word in
// ReservedByte falls back to 128.
TEST(TransferCommands, SettingsChooseSpeedAndFrameFields) {
  WirePeer peer;
  Rig rig(peer.Path());
  rig.settings.Set("Common", "PortSpeed", "4");  // 2400 bit/s
  rig.settings.Set("Common", "ReservedByte", "lots");
  rig.settings.Set("Common", "SlujPhraze", " 7 ");
  TStrokeArray main;
  Fill(main, 3, {{255, "x"}});
  const TTransferOutcome outcome = RunProgramDevice(*rig.control, main, nullptr, 0, 0);
  peer.WaitQuiet(60);
  EXPECT_TRUE(outcome.Succeeded());
  EXPECT_EQ(ReadLineRate(peer.Terminal().Keeper()), 2400);
  const ByteList wire = peer.Received();
  // Stops the test here on a short capture, before the fixed indexes below could read past its
  // end.
  ASSERT_GE(wire.size(), 11u);
  EXPECT_EQ(wire[8], 7) << "service byte";
  EXPECT_EQ(wire[9], 128) << "a reserved byte that is no number gives 128";
}

TEST(TransferCommands, ResultsBecomeTheEditorsMessages) {
  TTransferOutcome outcome;
  outcome.ran = outcome.opened = true;
  // The third value of each entry is the result. For programming and reading, result 1 leads to
  // message 2 and result 2 to message 1; for setting the time both lead to message 0.
  outcome.boards = {{0, 1, 1}, {1, 2, 2}};
  EXPECT_EQ(OutcomeMessages(TTransferCommand::ProgramDevice, outcome), (std::vector<int>{2, 1}));
  EXPECT_EQ(OutcomeMessages(TTransferCommand::ReadDevice, outcome), (std::vector<int>{2, 1}));
  EXPECT_EQ(OutcomeMessages(TTransferCommand::SynchronizeTime, outcome), (std::vector<int>{0, 0}));
  outcome.boards = {{0, 1, 0}};
  EXPECT_TRUE(outcome.Succeeded());
  EXPECT_TRUE(OutcomeMessages(TTransferCommand::SynchronizeTime, outcome).empty());
}

// The board's address matches the 2 passed to the command. Its stored bytes 'h', 'i', 0, 0 come
// back as a single command, which replaces the "old" one instead of being added to it.
TEST(TransferCommands, ReadDeviceLeavesTheReadCommandsModified) {
  board::TBoardOptions options;
  options.library = 6;
  options.address = 2;
  options.program = {'h', 'i', 0, 0};
  options.hasProgram = true;
  PtyBoardThread board(options);
  Rig rig(board.Path());
  TStrokeArray main;
  Fill(main, 6, {{255, "old"}});
  const TTransferOutcome outcome = RunReadDevice(*rig.control, main, 2);
  EXPECT_TRUE(outcome.Succeeded());
  ASSERT_EQ(main.Count(), 1);
  EXPECT_EQ(main.GetStoredText(0), "hi");
  EXPECT_TRUE(main.Modified());
  EXPECT_EQ(rig.ends, 1);
}

// The one byte count every report shows: what went on the line for a program
// (handshake and stream), what the board sent for a read (its answer and stream).
TEST(TransferCommands, TheByteCountIsTheLinesAndTheTimeEndsBeforeTheReports) {
  board::TBoardOptions options;
  options.library = 6;
  options.address = 2;
  PtyBoardThread board(options);
  Rig rig(board.Path());
  TStrokeArray main;
  Fill(main, 6, {{20, "HELLO"}, {255, "ABC"}});
  // Encoded here only to learn the expected size; both byte counts below are this size plus the
  // three bytes of the handshake or of the board's answer.
  TByteStream stream;
  main.EncodeStream(0, stream);
  const auto start = Clock::now();
  // The report callback runs inside the command, so its sleep lengthens the call but must not
  // lengthen the reported time.
  const TTransferOutcome sent = RunProgramDevice(*rig.control, main, nullptr, 2, 0, [](const TBoardOutcome&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a message box the user leaves open
  });
  ASSERT_TRUE(sent.Succeeded());
  EXPECT_EQ(sent.bytes, static_cast<long long>(stream.size() + 3));
  EXPECT_GE(MillisecondsSince(start), 1500);
  // If the transfer takes 400 ms, the call lasts about 1900 ms and 400 + 1500 stays under 1950.
  // Had the sleep been counted, the left side would be about 3400.
  EXPECT_LT(sent.milliseconds + 1500, MillisecondsSince(start) + 50) << "the report's time is not the line's";

  // Read from the same board thread, which now holds the program just sent, so the stream has the
  // same length as before.
  TStrokeArray read;
  read.SetLibrary(6);
  const TTransferOutcome received = RunReadDevice(*rig.control, read, 2);
  ASSERT_TRUE(received.Succeeded());
  EXPECT_EQ(received.bytes, static_cast<long long>(stream.size() + 3));
}

// A message of -1 means that the result has no numbered message and only the reason describes it.
// Results 1 and 2 are the opposite, with a number and an empty reason, while result 3 has both. In
// the last two cases the lost-line flag decides the reason, even over result 3's own words, but
// the message number still follows the result.
TEST(TransferCommands, EveryResultBeyondTheNumberedMessagesHasItsOwnWords) {
  struct Case {
    TBoardOutcome board;
    int message;  // for a read
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{0, 1, 1}, 2, ""},
      {{0, 1, 2}, 1, ""},
      {{0, 1, 3}, 2, "the board stopped sending before the end of its program"},
      {{0, 1, kResultNoProgram}, -1, "the board answered that it holds no program"},
      {{0, 1, kResultRefused, 16, 2}, -1,
       "the board refused function 16 (write multiple registers) with exception 2 (illegal data address)"},
      {{0, 1, kResultRefused, 16, -1}, -1,
       "the board refused function 16 (write multiple registers) without naming an exception"},
      {{0, 1, kResultRefused, 3, 9}, -1,
       "the board refused function 3 with exception 9 (an exception the protocol does not name)"},
      {{0, 1, 1, -1, -1, true}, 2, "the line was lost (the connection closed or the device went away)"},
      {{0, 1, 3, -1, -1, true}, 2, "the line was lost (the connection closed or the device went away)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoardMessage(TTransferCommand::ReadDevice, c.board), c.message) << c.board.result;
    EXPECT_EQ(BoardReason(c.board), c.reason) << c.board.result;
  }
}

}  // namespace
}  // namespace banvero::test
