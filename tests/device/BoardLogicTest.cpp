// The board model on its own: frames fed byte by byte with their times, the
// checks it makes, the answers it queues and the events it reports.
#include <gtest/gtest.h>

#include <random>

#include "DeviceTestSupport.h"
#include "core/Checksum.h"
#include "device/protocols/ModBusFraming.h"
#include "device/transfer/TransferCommands.h"

namespace banvero::test {
namespace {

using board::TBoardLogic;

// What a single Feed call brought out of the board: the events it reported and the bytes it
// answered, without their times.
struct Fed {
  std::vector<board::TBoardEvent> events;
  ByteList answer;
};

// Feeds the bytes one millisecond apart, then lets `settleMs` pass.
Fed Feed(TBoardLogic& logic, const ByteList& bytes, int settleMs = 50) {
  // The clock is read once and all later times are computed from it. Nothing sleeps, so a test can
  // let 1500 ms pass at no cost.
  const TLineTime start = TLineClock::now();
  TLineTime at = start;
  for (const std::uint8_t b : bytes) {
    logic.Receive(b, at);
    at += std::chrono::milliseconds(1);
  }
  std::vector<TTimedByte> out;
  logic.Collect(at + std::chrono::milliseconds(settleMs), out);
  Fed fed;
  for (const TTimedByte& b : out) fed.answer.push_back(b.byte);
  // Taken after Collect, because Collect is what tells the board how late it is; a frame that
  // broke off is reported only once that silence is known.
  fed.events = logic.TakeEvents();
  return fed;
}

board::TBoardOptions Board(int library, int address = 1) {
  board::TBoardOptions options;
  options.library = library;
  options.address = address;
  return options;
}

ByteList Cat(ByteList a, const ByteList& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The ModBus requests of a stream, framed with the shared cutting rules.
ByteList ModBusFrames(const ByteList& stream, int address, std::uint32_t header) {
  ByteList wire;
  // The first block carries the low byte of the header as its marker, 0x42 in the tests below, and
  // each later block the next value.
  std::uint8_t marker = static_cast<std::uint8_t>(header & 0xFF);
  const auto blocks = CutModBusBlocks(stream);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto head = ModBusBlockHeader(address, header, marker, blocks[i].paddedLength, i > 0);
    ByteList frame(head.begin(), head.end());
    frame.insert(frame.end(), stream.begin() + static_cast<long>(blocks[i].position),
                 stream.begin() + static_cast<long>(blocks[i].position) + blocks[i].dataBytes);
    // Fills the body with zeros up to the padded length behind the 11 header bytes. With 3 data
    // bytes and a padded length of 4, the frame has 15 bytes before the checksum, the last one
    // zero.
    frame.resize(11 + static_cast<std::size_t>(blocks[i].paddedLength), 0);
    const std::uint32_t crc = Checksum(kChecksumModBus, 0xFFFF, frame.data(), frame.size());
    // The checksum covers header, data and padding, and goes out low byte first, as ModBus wants
    // it.
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    wire = Cat(wire, frame);
    // Runs from 1 to 200 and never reaches 0: 66 is followed by 67, and 200 by 1.
    marker = static_cast<std::uint8_t>(marker % 200 + 1);
  }
  return wire;
}

TEST(BoardLogic, ModBusBlocksGoBackTogetherForEveryStreamLength) {
  // The fixed seed gives the same streams on every run, so a length that fails can be tried again.
  std::mt19937 random(7);
  for (std::size_t length = 2; length < 720; ++length) {
    // Running text with commands sprinkled in: zero bytes land at every kind of cut point.
    ByteList stream;
    // Two bytes are kept free for the end marker, and a command is added only if its two bytes
    // still fit, so the stream gets exactly the wanted length. The codes 5 and 20 are not zero, so
    // no end marker appears early.
    while (stream.size() + 2 < length) {
      if (random() % 4 == 0 && stream.size() + 4 < length) {
        stream.push_back(0x00);
        stream.push_back(random() % 2 ? 5 : 20);
      } else {
        stream.push_back(static_cast<std::uint8_t>('a' + random() % 26));
      }
    }
    stream.push_back(0);
    stream.push_back(0);
    if (stream.size() >= 3 && stream[stream.size() - 3] == 0) continue;  // "00 00 00" is no stream
    TBoardLogic logic(Board(3, 9));
    const Fed fed = Feed(logic, ModBusFrames(stream, 9, 0x80 << 16 | 0x42));
    ASSERT_EQ(fed.events.size(), 1u) << length;
    EXPECT_TRUE(fed.events[0].ok) << length << ": " << fed.events[0].error;
    EXPECT_EQ(fed.events[0].stream, stream) << length;
    const auto answer = ModBusFinalAnswer(9, 4);
    // The whole answer is compared, so it also shows that the board sent nothing else for the
    // blocks before the last.
    EXPECT_EQ(fed.answer, ByteList(answer.begin(), answer.end())) << length;
  }
}

TEST(BoardLogic, ModBusBroadcastAndOtherBoards) {
  const ByteList stream{'h', 'i', 0, 0};
  TBoardLogic logic(Board(8, 9));
  Fed fed = Feed(logic, ModBusFrames(stream, 0, 0x42));
  ASSERT_EQ(fed.events.size(), 1u);
  EXPECT_TRUE(fed.events[0].ok);
  EXPECT_TRUE(fed.answer.empty()) << "a broadcast gets no answer";
  fed = Feed(logic, ModBusFrames(stream, 4, 0x42));
  EXPECT_TRUE(fed.events.empty()) << "frames for other boards pass by";
}

TEST(BoardLogic, SimpleProgramChecksTheStreamAgainstTheLibrary) {
  TBoardLogic logic(Board(0, 1));
  // Code 6 exists in library 1 but not in library 0.
  Fed fed = Feed(logic, {0xCC, 0xCD, 0x24, 0x00, 0x06, 0x00, 0x00});
  // The board answers 0x55 although it refuses the stream, so the sender cannot learn of the
  // refusal from this answer; only the event tells.
  EXPECT_EQ(fed.answer, (ByteList{0xCC, 0xCD, 0x55}));
  ASSERT_EQ(fed.events.size(), 1u);
  EXPECT_FALSE(fed.events[0].ok);
  EXPECT_FALSE(logic.HasProgram());
  fed = Feed(logic, {0xCC, 0xCC, 0x24, 'o', 'k', 0x00, 0x00});
  EXPECT_EQ(fed.answer, (ByteList{0xCC, 0xCC, 0x55})) << "address 0 reaches the board and is echoed";
  ASSERT_EQ(fed.events.size(), 1u);
  EXPECT_TRUE(fed.events[0].ok);
  EXPECT_EQ(logic.Program(), (ByteList{'o', 'k', 0, 0}));
}

TEST(BoardLogic, AFrameThatStopsIsReportedAfterTheSilence) {
  TBoardLogic logic(Board(1, 1));
  // The 00 00 at the end is missing, and the 1500 ms given here are the silence after which the
  // board gives up.
  Fed fed = Feed(logic, {0xCC, 0xCD, 0x24, 'a', 'b'}, 1500);
  ASSERT_EQ(fed.events.size(), 1u);
  EXPECT_FALSE(fed.events[0].ok);
  EXPECT_EQ(fed.events[0].error, "the frame stopped before its end");
}

TEST(BoardLogic, ClockFramesNeedValidTimes) {
  TBoardLogic simple(Board(0, 1));
  // After the 0x44 come BCD bytes, where 0x58 is read as 58: second, minute, hour, then 0x07,
  // which the reported time does not show, then day, month and year.
  Fed fed = Feed(simple, {0xCC, 0xCD, 0x44, 0x58, 0x59, 0x23, 0x07, 0x31, 0x12, 0x05, 0x00});
  ASSERT_EQ(fed.events.size(), 1u);
  EXPECT_TRUE(fed.events[0].ok);
  EXPECT_EQ(fed.events[0].time, "2005-12-31 23:59:58");
  fed = Feed(simple, {0xCC, 0xCD, 0x44, 0x5A, 0x59, 0x23, 0x07, 0x31, 0x12, 0x05, 0x00});
  ASSERT_EQ(fed.events.size(), 1u);
  EXPECT_FALSE(fed.events[0].ok) << "0x5A is no BCD second";
}

TEST(BoardLogic, Protocol5CChecksTheSumAndTheAddress) {
  TBoardLogic logic(Board(12, 3));
  ByteList frame{3, 0x00, 0x07, 0x01, 0x00, 'A', 0x00, 0x00};
  const std::uint32_t sum = Checksum(kChecksumByteSum, 0, frame.data(), frame.size());
  const auto high = static_cast<std::uint8_t>(sum >> 8);
  const auto low = static_cast<std::uint8_t>(sum & 0xFF);
  const ByteList good = Cat(frame, {high, low});
  // Flipping the lowest bit is enough to make the sum wrong while the rest of the frame stays
  // good.
  const ByteList bad = Cat(frame, {high, static_cast<std::uint8_t>(low ^ 0x01)});
  ByteList other = good;
  // The sum is not adjusted, so it no longer fits either; still no error is reported, because the
  // frame is not for this board.
  other[0] = 4;
  Fed fed = Feed(logic, Cat(Cat({0x55, 0x13}, bad), Cat(other, good)));
  ASSERT_EQ(fed.events.size(), 2u) << "garbage before a frame is skipped; another board's frame is ignored";
  EXPECT_EQ(fed.events[0].error, "byte sum error");
  EXPECT_TRUE(fed.events[1].ok) << fed.events[1].error;
  EXPECT_EQ(logic.Program(), (ByteList{'A', 0, 0}));
}

TEST(BoardLogic, ReadingServesTheProgramInPausedBurstsOrAnswersEmpty) {
  TBoardLogic empty(Board(0, 1));
  Fed fed = Feed(empty, {0xCC, 0xCD, 0x34});
  EXPECT_EQ(fed.answer, (ByteList{0xCC, 0xCD, 0x25}));
  ASSERT_EQ(fed.events.size(), 1u);
  EXPECT_FALSE(fed.events[0].ok);

  board::TBoardOptions options = Board(0, 1);
  options.program = ByteList(1000, 'z');
  options.program.push_back(0);
  options.program.push_back(0);
  options.hasProgram = true;
  options.burstBytes = 400;
  options.burstPauseMs = 100;
  TBoardLogic stored(options);
  // Fed by hand instead of through Feed, which drops the times of the answered bytes that are
  // checked below.
  const TLineTime at = TLineClock::now();
  for (const std::uint8_t b : ByteList{0xCC, 0xCD, 0x34}) stored.Receive(b, at);
  std::vector<TTimedByte> out;
  stored.Collect(at + std::chrono::seconds(1), out);
  ASSERT_EQ(out.size(), 3u + 1002u);
  EXPECT_EQ(out[2].byte, 0x55);
  // The 3 bytes of the answer's head do not count towards a burst: index 3 + 399 is the last byte
  // of the first 400, and 3 + 400 opens the second burst.
  const auto pause = out[3 + 400].at - out[3 + 399].at;
  EXPECT_GE(pause, std::chrono::milliseconds(100));
  EXPECT_LT(pause, std::chrono::milliseconds(250)) << "shorter than the reader's refill wait";
}

TEST(BoardLogic, AProgramOverTheBoardsMemoryIsReportedAsSuchInEveryProtocol) {
  // One library for each of the three protocols tested above: 0 for the simple one, 3 for ModBus
  // and 12 for 5C.
  for (const int library : {0, 3, 12}) {
    board::TBoardOptions options = Board(library, 2);
    options.capacity = 100;
    PtyBoardThread board(options);
    TStrokeArray document;
    Fill(document, library, {{255, std::string(300, 'o')}});
    PortRig rig(board.Path());
    const TTransferOutcome outcome = RunProgramDevice(rig.control, document, nullptr, 2, 0);
    // The outcome is checked for ModBus alone, where the final answer stays away; for the other
    // two only the board's event is relied on.
    if (library == 3) {
      EXPECT_FALSE(outcome.Succeeded()) << "the ModBus board does not give its final answer";
    }
    const auto events = board.Events(1, 5000);
    ASSERT_FALSE(events.empty()) << library;
    EXPECT_FALSE(events.back().ok) << library;
    EXPECT_EQ(events.back().error, "the program exceeds the board's memory") << library;
  }
}

}  // namespace
}  // namespace banvero::test
