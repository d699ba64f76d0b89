// Setting a board's clock on the wire: BCD fields from an injected local time,
// the three frame forms, the handshake rules and the change marker.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "core/Checksum.h"
#include "device/protocols/BoardTime.h"

namespace banvero::test {
namespace {

// Saturday 31 December 2005, 23:59:58.
std::tm NewYearsEve() { return LocalTime(2005, 12, 31, 23, 59, 58, 6); }

// Replaces the local time for the length of each test, so the expected bytes are constants. The
// source is shared by the whole process, which is why TearDown has to put it back.
class ClockWire : public ::testing::Test {
 protected:
  void SetUp() override { SetLocalTimeSource(&NewYearsEve); }
  void TearDown() override { SetLocalTimeSource(nullptr); }

  int SetClock(WirePeer& peer, TStrokeArray& document, int address, bool insertError = false, int service = 0) {
    PortRig rig(peer.Path());
    document.Transfer = rig.control.Hooks();
    // The -1 cannot be mistaken for the 0 and 1 that SetDeviceClock returns in these tests.
    if (!rig.port.Open()) return -1;
    const int result = document.SetDeviceClock(insertError, service, address);
    // Waits until the line has gone quiet, so that Received holds the complete frame when the
    // caller compares it.
    peer.WaitQuiet(60);
    return result;
  }
};

// Seconds, minutes, hours, weekday, day, month and two-digit year, each in BCD: 58 seconds become
// 0x58. The weekday counts from Sunday as 1, so the Saturday given as 6 becomes 7.
const ByteList kNewYearsEveFields{0x58, 0x59, 0x23, 0x07, 0x31, 0x12, 0x05};

TEST_F(ClockWire, SimpleProtocolSendsEightBcdBytesAfterTheHandshake) {
  // Four answer bytes whose first three are right are enough for the clock.
  WirePeer peer([](WirePeer& p, const ByteList& all) {
    // Answers only when exactly the three handshake bytes have arrived. The second of them is 0xCC
    // plus the address, 0xCD for board 1.
    if (all == ByteList{0xCC, 0xCD, 0x44}) p.Send({0xCC, 0xCD, 0x55, 0x00});
  });
  TStrokeArray document;
  document.SetLibrary(0);
  EXPECT_EQ(SetClock(peer, document, 1), 0);
  ByteList expected{0xCC, 0xCD, 0x44};
  expected.insert(expected.end(), kNewYearsEveFields.begin(), kNewYearsEveFields.end());
  expected.push_back(0x00);
  EXPECT_EQ(peer.Received(), expected);
}

TEST_F(ClockWire, SimpleProtocolWithoutAnAnswerSendsNoTime) {
  WirePeer peer;
  TStrokeArray document;
  document.SetLibrary(9);
  EXPECT_EQ(SetClock(peer, document, 2), 1);
  // The handshake for address 2 carries 0xCE. Nothing follows it, because without an answer the
  // time must not be sent.
  EXPECT_EQ(peer.Received(), (ByteList{0xCC, 0xCE, 0x44}));
}

TEST_F(ClockWire, Rs485SendsTheTimeAfter110MillisecondsWithoutReading) {
  WirePeer peer;
  TStrokeArray document;
  document.SetLibrary(10);
  const auto start = Clock::now();
  // The peer never answers and the result is still 0: this library sends after a fixed pause
  // instead of waiting for a reply.
  EXPECT_EQ(SetClock(peer, document, 0), 0);
  EXPECT_GE(MillisecondsSince(start), 110);
  EXPECT_EQ(peer.Received().size(), 3u + 8u);
}

TEST_F(ClockWire, ModBusFramesCarryANewMarkerEachTime) {
  WirePeer peer;
  TStrokeArray document;
  document.SetLibrary(8);
  // Address 0 speaks to every board and no answer is expected, so a silent peer still gives 0.
  EXPECT_EQ(SetClock(peer, document, 0, false, 3), 0);
  EXPECT_EQ(SetClock(peer, document, 0, true, 3), 0);
  const ByteList wire = peer.Received();
  // Each frame has 7 header bytes, 14 data bytes and 2 CRC bytes. That makes 23, and two frames
  // make 46.
  ASSERT_EQ(wire.size(), 46u);
  const ByteList first(wire.begin(), wire.begin() + 23);
  const ByteList second(wire.begin() + 23, wire.end());
  // Address 0, function 0x10, first register 0, then 7 registers and their 14 bytes.
  EXPECT_EQ(ByteList(first.begin(), first.begin() + 7), (ByteList{0, 0x10, 0, 0, 0, 0x07, 0x0E}));
  EXPECT_EQ(first[8], 3);
  EXPECT_EQ(first[9], 0x20);
  EXPECT_EQ(first[10], 0x0A);
  EXPECT_EQ(ByteList(first.begin() + 11, first.begin() + 18), kNewYearsEveFields);
  EXPECT_EQ(ByteList(first.begin() + 18, first.begin() + 21), (ByteList{0, 0, 0}));
  // A ModBus CRC run over a frame together with its own CRC gives 0, so all 23 bytes are included
  // here. The damaged second frame is compared byte by byte instead, over its first 21.
  EXPECT_EQ(Checksum(kChecksumModBus, 0xFFFF, first.data(), 23), 0u) << "a valid CRC without error insertion";
  EXPECT_NE(first[7], second[7]);
  EXPECT_EQ(second[7], document.ChangeMarker());
  const std::uint32_t crc = Checksum(kChecksumModBus, 0xFFFF, second.data(), 21);
  EXPECT_EQ(second[21], crc & 0xFF);
  // The mask lets the raised byte wrap, so a high byte of 0xFF is expected as 0x00.
  EXPECT_EQ(second[22], ((crc >> 8) + 1) & 0xFF) << "error insertion raises the high byte";
}

TEST_F(ClockWire, Protocol5CMarksTheClockFrameInTheServiceByte) {
  WirePeer peer;
  TStrokeArray document;
  document.SetLibrary(12);
  EXPECT_EQ(SetClock(peer, document, 9, false, 5), 0);
  const ByteList wire = peer.Received();
  ASSERT_EQ(wire.size(), 15u);
  // The last of these bytes is the service value 5 with the top bit set: 0x80 + 0x05 = 0x85.
  EXPECT_EQ(ByteList(wire.begin(), wire.begin() + 5), (ByteList{9, 0x00, 0x0C, 0x01, 0x85}));
  EXPECT_EQ(ByteList(wire.begin() + 5, wire.begin() + 12), kNewYearsEveFields);
  EXPECT_EQ(wire[12], 0x00);
  const std::uint32_t sum = Checksum(kChecksumByteSum, 0, wire.data(), 13);
  // The sum goes out high byte first, the reverse of the ModBus CRC above.
  EXPECT_EQ(wire[13], (sum >> 8) & 0xFF);
  EXPECT_EQ(wire[14], sum & 0xFF);
}

TEST(BoardTime, BcdFieldsWithSundayAsOne) {
  // Sunday is 0 in std::tm and 0x01 on the board. The 60 seconds would not fit a normal minute, so
  // they are held at 59.
  const std::tm sunday = LocalTime(2024, 1, 7, 9, 5, 60, 0);  // a leap second is shown as :59
  EXPECT_EQ(BoardTimeFields(sunday), (TBoardTimeFields{0x59, 0x05, 0x09, 0x01, 0x07, 0x01, 0x24}));
}

}  // namespace
}  // namespace banvero::test
