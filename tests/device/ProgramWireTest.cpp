// Programming as it appears on the wire, for each protocol family: handshakes
// and their answers, block cutting, header fields, CRC and error insertion,
// the ModBus final answer, the Protocol-5C length and sum, the waits.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "core/Checksum.h"
#include "device/protocols/ModBusFraming.h"
#include "device/transfer/TransferCommands.h"

namespace banvero::test {
namespace {

// Answers a handshake lead-in (0xCC, 0xCC + address, request) with the given bytes.
WirePeer::Rule AnswerHandshake(ByteList request, ByteList answer) {
  // The rule looks at everything received so far and fires when it ends with the request. `done`
  // makes it answer once, so stream bytes that happen to look like the request get no second
  // answer.
  return [request, answer, done = false](WirePeer& peer, const ByteList& all) mutable {
    if (!done && EndsWith(all, request)) {
      done = true;
      peer.Send(answer);
    }
  };
}

// Runs one whole transfer and returns its result: 0 for success, 1 for failure, and -1 when the
// port did not open, so that a broken setup is not taken for a protocol failure. The port rig
// lives only for this call, so its hooks are set anew each time.
int Program(WirePeer& peer, TStrokeArray& document, int address, const MapSettings* settings = nullptr,
            int reserved = 128, bool insertError = false, int service = 0) {
  PortRig rig(peer.Path(), settings);
  document.Transfer = rig.control.Hooks();
  if (!rig.port.Open()) return -1;
  // ProgramDevice takes the error flag before the address and the reserved byte last, unlike the
  // parameters of this helper.
  const int result = document.ProgramDevice(0, insertError, address, service, reserved);
  // Bytes may still be on their way when the transfer returns, so the peer is given time to take
  // them in before the caller compares.
  peer.WaitQuiet(60);
  return result;
}

TEST(ProgramSimple, HandshakeForAddress0x40AndTheStreamAfterAnExactAnswer) {
  // The second byte is 0xCC + 0x40 = 0x10C, cut to one byte: 0x0C. The board echoes both lead-in
  // bytes and puts 0x55 in place of the request.
  WirePeer peer(AnswerHandshake({0xCC, 0x0C, 0x24}, {0xCC, 0x0C, 0x55}));
  TStrokeArray document;
  Fill(document, 0, {{20, "HELLO"}, {255, "ABC"}});
  EXPECT_EQ(Program(peer, document, 0x40), 0);
  ByteList expected{0xCC, 0x0C, 0x24};
  const ByteList stream = StreamOf(document);
  expected.insert(expected.end(), stream.begin(), stream.end());
  // The whole wire is compared, so any stray byte between the handshake and the stream fails too.
  EXPECT_EQ(peer.Received(), expected);
}

TEST(ProgramSimple, AnyOtherAnswerStopsBeforeTheStream) {
  // Between them the answers are too long, too short, wrong in the address byte, wrong in the last
  // byte, and absent. A correct beginning is not enough: the length has to match as well.
  const std::vector<ByteList> answers = {
      {0xCC, 0x0C, 0x55, 0x00},  // four bytes, the first three right
      {0xCC, 0x0C},
      {0xCC, 0x0D, 0x55},
      {0xCC, 0x0C, 0x25},
      {},
  };
  for (const ByteList& answer : answers) {
    WirePeer peer(AnswerHandshake({0xCC, 0x0C, 0x24}, answer));
    TStrokeArray document;
    Fill(document, 2, {{255, "X"}});
    EXPECT_EQ(Program(peer, document, 0x40), 1) << answer.size();
    // The stream must not have begun, so the three handshake bytes are all the peer has seen.
    EXPECT_EQ(peer.Received(), (ByteList{0xCC, 0x0C, 0x24}));
  }
}

TEST(ProgramSimple, Rs485AndDoubleBoardsReadNoAnswerAndWaitInstead) {
  for (const int library : {10, 11, 4}) {
    WirePeer peer;  // never answers
    TStrokeArray document;
    Fill(document, library, {{255, "AB"}});
    PortRig rig(peer.Path());
    document.Transfer = rig.control.Hooks();
    ASSERT_TRUE(rig.port.Open());
    // The clock starts after the port is open, so only the transfer is timed. That is why the rig
    // is built here and not through Program.
    const auto start = Clock::now();
    EXPECT_EQ(document.ProgramDevice(0, false, 1, 0, 128), 0) << library;
    EXPECT_GE(MillisecondsSince(start), 113) << "50 + 60 + 3 ms before the stream, library " << library;
    peer.WaitQuiet(60);
    const auto arrivals = peer.Arrivals();
    // Three handshake bytes, then "AB" and the two zeros that end the stream.
    ASSERT_EQ(arrivals.size(), 3u + 4u) << library;
    // Index 2 is the last handshake byte and index 3 the first of the stream. The times are taken
    // at the peer, so the bound is a little below the 113 ms measured at the sender.
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(arrivals[3].at - arrivals[2].at).count();
    EXPECT_GE(gap, 100) << library;
  }
}

// A ModBus board that gives the final answer (for the last block's N) after the stream's final block.
WirePeer::Rule ModBusBoard(int address) {
  return [address, done = false](WirePeer& peer, const ByteList& all) mutable {
    // The last block is the only one with N = 4: 11 header bytes, 4 zeros, 2 CRC bytes.
    if (done || all.size() < 17) return;
    // The check above keeps this subtraction from wrapping around while fewer than 17 bytes have
    // come in.
    const std::size_t start = all.size() - 17;
    // Address, function code and N are compared at their places in the last 17 bytes. The rule
    // therefore fits only streams whose last block has N = 4, like the one that ends in a lone
    // zero byte.
    if (all[start] == address && all[start + 1] == 0x10 && all[start + 10] == 4) {
      done = true;
      const auto answer = ModBusFinalAnswer(address, 4);
      peer.Send(ByteList(answer.begin(), answer.end()));
    }
  };
}

// One request taken apart: 11 header bytes, the padded data, and the CRC as sent, low byte first.
struct Frame {
  ByteList header;
  ByteList body;
  std::uint16_t crc = 0;
};

// Splits the wire bytes into requests by their byte-count field.
std::vector<Frame> SplitFrames(const ByteList& wire) {
  std::vector<Frame> frames;
  std::size_t at = 0;
  while (at + 11 <= wire.size()) {
    // The count covers everything from index 7 to the end of the data, so it is four header bytes
    // plus N. A count of 16 means 12 data bytes at 11 to 22, the CRC at 23 and 24, and the next
    // frame 25 bytes on.
    const std::size_t count = wire[at + 6];
    Frame frame;
    frame.header.assign(wire.begin() + static_cast<long>(at), wire.begin() + static_cast<long>(at) + 11);
    frame.body.assign(wire.begin() + static_cast<long>(at) + 11, wire.begin() + static_cast<long>(at + 7 + count));
    frame.crc = static_cast<std::uint16_t>(wire[at + 7 + count] | (wire[at + 8 + count] << 8));
    frames.push_back(frame);
    at += 7 + count + 2;
  }
  // A remainder shorter than a header ends the loop, and this check turns it into a failure
  // instead of dropping it silently.
  EXPECT_EQ(at, wire.size()) << "whole frames only";
  return frames;
}

// The CRC a correct frame must carry, over header and data in one run from 0xFFFF. Tests compare
// it with the one received.
std::uint16_t Crc(const Frame& frame) {
  ByteList all = frame.header;
  all.insert(all.end(), frame.body.begin(), frame.body.end());
  return static_cast<std::uint16_t>(Checksum(kChecksumModBus, 0xFFFF, all.data(), all.size()));
}

TEST(ProgramModBus, TenByteStreamEndingInTwoZerosGoesOutAsTwoBlocks) {
  WirePeer peer(ModBusBoard(5));
  TStrokeArray document;
  Fill(document, 3, {{255, "ABCDEFGH"}});
  ASSERT_EQ(StreamOf(document).size(), 10u);
  EXPECT_EQ(Program(peer, document, 5, nullptr, 128), 0) << "the final answer carries 6";
  const auto frames = SplitFrames(peer.Received());
  // The stream would end its block on a zero, so that byte moves to a block of its own: 9 bytes,
  // then 1.
  ASSERT_EQ(frames.size(), 2u);
  // N is 12, so the byte count is 12 + 4 = 16 and the word count at index 5 is half of it, 8. The
  // second block has N = 4, which gives 8 and 4.
  EXPECT_EQ(frames[0].header[5], 8);
  EXPECT_EQ(frames[0].header[6], 16);
  EXPECT_EQ(frames[0].header[10], 12);
  EXPECT_EQ(frames[0].header[7], document.ChangeMarker());
  // Eight letters and one zero are data, the last three zeros are padding. In the second block one
  // zero is data and three are padding.
  EXPECT_EQ(frames[0].body, (ByteList{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0, 0, 0, 0}));
  EXPECT_EQ(frames[1].header[5], 4);
  EXPECT_EQ(frames[1].header[6], 8);
  EXPECT_EQ(frames[1].header[10], 4);
  EXPECT_EQ(frames[1].body, (ByteList{0, 0, 0, 0}));
  for (const Frame& frame : frames) EXPECT_EQ(frame.crc, Crc(frame));
  EXPECT_NE(frames[1].header[7], frames[0].header[7]) << "every block gets a new marker";
}

TEST(ProgramModBus, ReservedByteFlagsLaterBlocksAndErrorInsertionBreaksEveryCrc) {
  WirePeer peer;
  TStrokeArray document;
  Fill(document, 8, {{255, std::string(400, 'Z')}});
  // Address 0 is the broadcast: the peer never answers and the result is still 0.
  EXPECT_EQ(Program(peer, document, 0, nullptr, 128, true, 0x21), 0) << "a broadcast reads no answer";
  const auto frames = SplitFrames(peer.Received());
  // 400 letters and two zeros make 402 bytes, cut into 227, 174 and 1, since the last zero again
  // goes into its own block.
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The reserved value 128 is sent as 0x80 in the first block. Later blocks have 0x40 added,
    // which gives 0xC0.
    EXPECT_EQ(frames[i].header[9], i == 0 ? 0x80 : 0xC0) << i;
    EXPECT_EQ(frames[i].header[8], 0x21) << "service byte";
    // The flag is added to the register after the header, so the whole CRC goes wrong.
    std::uint32_t crc = (Checksum(kChecksumModBus, 0xFFFF, frames[i].header.data(), 11) + 0x100) & 0xFFFF;
    // The data continues from the altered register, so the error insertion can be checked exactly
    // and not only as some mismatch.
    crc = Checksum(kChecksumModBus, crc, frames[i].body.data(), frames[i].body.size());
    EXPECT_EQ(frames[i].crc, crc);
    EXPECT_NE(frames[i].crc, Crc(frames[i]));
    // Block 0 carries the document's change marker (1..254); the drawn ones avoid 0xD5 and 0x00.
    if (i == 0) {
      EXPECT_EQ(frames[i].header[7], document.ChangeMarker());
    } else {
      // Block 0 is left out of this check because its marker comes from the document, whose range
      // of 1 to 254 includes 0xD5.
      EXPECT_NE(frames[i].header[7], 0xD5);
    }
    EXPECT_NE(frames[i].header[7], 0x00);
  }
}

TEST(ProgramModBus, AnAddressedBoardThatDoesNotAnswerFails) {
  WirePeer peer;
  TStrokeArray document;
  Fill(document, 3, {{255, "Q"}});
  // The only difference from the broadcast is the address: with 5 an answer is expected, and
  // silence gives 1.
  EXPECT_EQ(Program(peer, document, 5), 1);
  EXPECT_FALSE(SplitFrames(peer.Received()).empty()) << "the blocks went out anyway";
}

TEST(ModBusBlocks, CutAt227DataBytesWithTheZeroByteRule) {
  struct Case {
    ByteList stream;
    std::vector<std::pair<int, int>> blocks;  // (m, N)
  };
  ByteList tenBytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0};
  ByteList fiveHundred(500, 0x41);
  ByteList zeroAtCut(300, 0x41);
  // Index 226 is the 227th byte, the last one a full block would take.
  zeroAtCut[226] = 0x00;
  // 500 bytes give 227 + 227 + 46. With a zero at the cut the first block stops at 226 and the
  // zero opens the next one, yet the block is still padded to 230. A stream of just two zeros is
  // not split, so the rule does not apply to the smallest blocks.
  const std::vector<Case> cases = {
      {tenBytes, {{9, 12}, {1, 4}}},
      {fiveHundred, {{227, 230}, {227, 230}, {46, 48}}},
      {zeroAtCut, {{226, 230}, {74, 76}}},
      {{0, 0}, {{2, 4}}},
      {{0x41}, {{1, 4}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> got;
    // Only the sizes are compared. The data bytes of the blocks in a row have to add up to the
    // stream: 226 + 74 = 300.
    for (const TModBusBlock& block : CutModBusBlocks(c.stream)) got.emplace_back(block.dataBytes, block.paddedLength);
    EXPECT_EQ(got, c.blocks) << c.stream.size();
  }
}

TEST(ModBusAnswer, OnlyTheExactAnswerWithAGoodCrcCounts) {
  const auto good = ModBusFinalAnswer(5, 12);
  ByteList withZeros{0, 0, 0};
  withZeros.insert(withZeros.end(), good.begin(), good.end());
  // The answer carries 10 for N = 12, while the transfer above, ending with N = 4, expects 6.
  EXPECT_EQ(good[5], 10);
  EXPECT_TRUE(IsModBusFinalAnswer(ByteList(good.begin(), good.end()), 5, 12));
  EXPECT_TRUE(IsModBusFinalAnswer(withZeros, 5, 12)) << "leading zero bytes are skipped";
  ByteList badCrc(good.begin(), good.end());
  // One flipped bit is enough for the answer to be refused.
  badCrc[7] ^= 1;
  EXPECT_FALSE(IsModBusFinalAnswer(badCrc, 5, 12));
  // Refused in turn: an answer one byte short, one from another address, and one for another N.
  EXPECT_FALSE(IsModBusFinalAnswer(ByteList(good.begin(), good.begin() + 7), 5, 12));
  EXPECT_FALSE(IsModBusFinalAnswer(ByteList(good.begin(), good.end()), 6, 12));
  EXPECT_FALSE(IsModBusFinalAnswer(ByteList(good.begin(), good.end()), 5, 14));
}

TEST(Program5C, LengthHighByteFirstAndTheByteSumLast) {
  WirePeer peer;
  TStrokeArray document;
  Fill(document, 12, {{255, std::string(298, 'a')}});
  ASSERT_EQ(StreamOf(document).size(), 300u);
  EXPECT_EQ(Program(peer, document, 7, nullptr, 128, false, 0xC5), 0);
  const ByteList wire = peer.Received();
  ASSERT_EQ(wire.size(), 5u + 300u + 2u);
  // The length is 300 + 4 = 304, or 0x0130, sent as 0x01 and 0x30. The stream is made longer than
  // 255 bytes so that the high byte is not zero and a swapped order would show.
  EXPECT_EQ(ByteList(wire.begin(), wire.begin() + 5), (ByteList{7, 0x01, 0x30, 0x01, 0x45}));
  // The sum covers the 5 header bytes and the 300 stream bytes, but not itself. It is kept to 16
  // bits and sent high byte first, the reverse of the ModBus CRC.
  const std::uint32_t sum = Checksum(kChecksumByteSum, 0, wire.data(), 305) & 0xFFFF;
  EXPECT_EQ(wire[305], sum >> 8);
  EXPECT_EQ(wire[306], sum & 0xFF);
}

TEST(ProgramModBus, TheBoardGetsItsPauseAfterEveryHeaderOnTheWire) {
  WirePeer peer;
  TStrokeArray document;
  Fill(document, 3, {{255, std::string(300, 'M')}});
  PortRig rig(peer.Path());
  // A slow line makes one character last 10 / 2400 s, about 4.17 ms. That is the difference
  // between the 50 ms pause and the 45.8 ms checked below.
  rig.port.SetComPortSpeed(br2400);
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  EXPECT_EQ(document.ProgramDevice(0, false, 0, 0, 128), 0);
  peer.WaitQuiet(60);
  const auto arrivals = peer.Arrivals();
  ByteList wire;
  // The bytes are rebuilt from the arrivals, so an index into a frame is also an index into the
  // times.
  for (const auto& a : arrivals) wire.push_back(a.byte);
  const auto frames = SplitFrames(wire);
  // 302 stream bytes are cut into 227, 74 and 1, so even the one-byte block has to show the pause.
  ASSERT_EQ(frames.size(), 3u);
  // 50 ms from the start of the header's last byte: at 2400 bit/s the gap after it is at least 45.8 ms.
  std::size_t at = 0;
  for (const Frame& frame : frames) {
    // Index 10 is the last header byte and index 11 the first data byte of the same block.
    const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(arrivals[at + 11].at - arrivals[at + 10].at);
    EXPECT_GE(gap.count(), 45800) << "block at byte " << at;
    at += frame.header.size() + frame.body.size() + 2;
  }
}

TEST(Program, ProgressFollowsTheWireToOneHundred) {
  WirePeer peer;
  TStrokeArray document;
  Fill(document, 12, {{255, std::string(478, 'p')}});
  // Seven bytes surround the stream: five of header and two of sum. Here that is 480 + 7 = 487.
  const std::size_t total = StreamOf(document).size() + 7;
  PortRig rig(peer.Path());
  rig.port.SetComPortSpeed(br4800);
  std::vector<std::pair<long, int>> seen;  // (ms since start, percent)
  const auto start = Clock::now();
  // A second control on the same port takes the place of the rig's own, because the progress
  // callback has to be passed in when it is built.
  TTransferControl control(rig.port, &rig.defaults, {{}, {}, [&](int p) { seen.emplace_back(MillisecondsSince(start), p); }, {}, {}});
  document.Transfer = control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  EXPECT_EQ(document.ProgramDevice(0, false, 1, 0, 128), 0);
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen.back().second, 100);
  // Only a step backwards fails. The same percentage may be reported twice.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; }));
  // Each step is shown once the bytes before it can have crossed the line (2.08 ms a character at 4800 bit/s).
  const double lineMs = static_cast<double>(total) * 10.0 / 4800.0 * 1000.0;
  // 487 bytes take about 1015 ms, so 100 % must not appear before about 812 ms. Progress counted
  // when bytes are handed to the system would arrive far sooner.
  EXPECT_GE(static_cast<double>(seen.back().first), lineMs * 0.8) << "100 % came before the bytes were through";
}

TEST(Program, ATransferTakesTheLineTimeOfTheLibrarysSpeed) {
  // Library 12 runs at 4800 bit/s: ten bits a character.
  constexpr double kBitsPerSecond = 4800;
  WirePeer peer;
  TStrokeArray document;
  Fill(document, 12, {{255, std::string(598, 's')}});
  const std::size_t total = StreamOf(document).size() + 7;
  PortRig rig(peer.Path());
  const auto start = Clock::now();
  // The port is neither opened nor set to a speed here. RunProgramDevice does both, and the time
  // it takes shows which speed it chose.
  const TTransferOutcome outcome = RunProgramDevice(rig.control, document, nullptr, 1, 0);
  const long elapsed = MillisecondsSince(start);
  ASSERT_TRUE(outcome.opened);
  EXPECT_TRUE(outcome.Succeeded());
  const double lineMs = static_cast<double>(total) * 10.0 / kBitsPerSecond * 1000.0;
  // 607 bytes at 4800 bit/s take about 1265 ms. Returning sooner would mean the port could be
  // closed with bytes still unsent.
  EXPECT_GE(static_cast<double>(elapsed), lineMs) << "done before the last byte was through";
  // The upper limit, about 7 s here, is wide enough for a busy machine and still catches a much
  // slower speed.
  EXPECT_LT(static_cast<double>(elapsed), lineMs * 4 + 2000);
  peer.WaitQuiet(60);
  EXPECT_EQ(peer.Received().size(), total);
}

}  // namespace
}  // namespace banvero::test
