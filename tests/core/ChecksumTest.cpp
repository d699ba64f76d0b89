/*
 * Pins the numeric results of four checksum kinds, and shows that a whole run equals the initial
 * value fed byte by byte through ChecksumStep, with no final step. Expected values are raw
 * registers: the CRC-32 result 0x340BC6D9 is the bitwise inverse of the widely published check
 * value 0xCBF43926.
 */
#include <gtest/gtest.h>

#include "core/Checksum.h"

using namespace banvero;

TEST(Checksum, CheckValuesOfTheFourKinds) {
  const char digits[] = "123456789";
  EXPECT_EQ(Checksum(kChecksumModBus, 0xFFFF, digits, 9), 0x4B37u);
  EXPECT_EQ(Checksum(kChecksumCrc16, 0, digits, 9), 0x31C3u);
  EXPECT_EQ(Checksum(kChecksumCrc32, 0xFFFFFFFFu, digits, 9), 0x340BC6D9u);
  EXPECT_EQ(Checksum(kChecksumByteSum, 0, digits, 9), 477u);
}

TEST(Checksum, InitialValuesAndUnknownKinds) {
  EXPECT_EQ(ChecksumInitial(0), 0u);
  EXPECT_EQ(ChecksumInitial(1), 0xFFFFu);
  EXPECT_EQ(ChecksumInitial(2), 0xFFFFFFFFu);
  EXPECT_EQ(ChecksumInitial(3), 0u);
  EXPECT_EQ(ChecksumInitial(7), 0u);
  // An unknown kind leaves the running value alone, whatever the byte.
  EXPECT_EQ(ChecksumStep(7, 1234, 0x55), 1234u);
}

TEST(Checksum, EmptyInputReturnsTheInitialValue) {
  // A null pointer must not be read even though the length says 5.
  EXPECT_EQ(Checksum(kChecksumModBus, 0x1234, nullptr, 5), 0x1234u);
  EXPECT_EQ(Checksum(kChecksumModBus, 0x1234, "x", 0), 0x1234u);
}

TEST(Checksum, ModBusFrameWithItsCrcAppendedChecksToZero) {
  // A write-multiple-registers answer: address 5, function 16, register 0, count 6.
  unsigned char frame[8] = {0x05, 0x10, 0x00, 0x00, 0x00, 0x06};
  const std::uint32_t crc = Checksum(kChecksumModBus, 0xFFFF, frame, 6);
  // The low byte goes first, as on a ModBus line. Only in this order does running the CRC over
  // message and CRC together end at zero.
  frame[6] = crc & 0xFF;
  frame[7] = (crc >> 8) & 0xFF;
  EXPECT_EQ(Checksum(kChecksumModBus, 0xFFFF, frame, 8), 0u);
}

TEST(Checksum, StepMatchesWholeRun) {
  const unsigned char data[] = {0x00, 0xFF, 0x4C, 0x80, 0x7F, 0x01};
  for (int kind = 0; kind <= 3; ++kind) {
    std::uint32_t r = ChecksumInitial(kind);
    for (unsigned char b : data) r = ChecksumStep(kind, r, b);
    EXPECT_EQ(r, Checksum(kind, ChecksumInitial(kind), data, sizeof data)) << kind;
  }
}
