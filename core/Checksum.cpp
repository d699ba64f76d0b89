/*
 * Computes the checksums one byte at a time, with a table built at compile time for each of the
 * three CRC kinds. A caller starts from ChecksumInitial and may pass one result of Checksum as the
 * next initial value, so data can come in pieces.
 */
#include "Checksum.h"

#include <array>

namespace banvero {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable(int kind) {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = 0;
    if (kind == kChecksumCrc16) {
      r = i << 8;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x8000) ? ((r << 1) ^ 0x1021) : (r << 1);
      // The left shifts leave bits above the 16th. Entry 1 ends as 0x11021 and is cut to 0x1021.
      r &= 0xFFFF;
    } else {
      const std::uint32_t poly = kind == kChecksumModBus ? 0xA001u : 0xEDB88320u;
      r = i;
      for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? ((r >> 1) ^ poly) : (r >> 1);
    }
    table[i] = r;
  }
  return table;
}

constexpr auto kTable0 = MakeTable(kChecksumCrc16);
constexpr auto kTable1 = MakeTable(kChecksumModBus);
constexpr auto kTable2 = MakeTable(kChecksumCrc32);

}  // namespace

std::uint32_t ChecksumInitial(int kind) {
  switch (kind) {
    case kChecksumModBus: return 0xFFFF;
    case kChecksumCrc32: return 0xFFFFFFFFu;
    default: return 0;
  }
}

std::uint32_t ChecksumStep(int kind, std::uint32_t r, std::uint8_t b) {
  switch (kind) {
    case kChecksumCrc16: return ((r << 8) & 0xFFFF) ^ kTable0[((r >> 8) ^ b) & 0xFF];
    case kChecksumModBus: return kTable1[(r ^ b) & 0xFF] ^ ((r & 0xFFFF) >> 8);
    case kChecksumCrc32: return (r >> 8) ^ kTable2[(r ^ b) & 0xFF];
    // The sum keeps all 32 bits: 0xFF and then 0x02 from zero give 0x101.
    case kChecksumByteSum: return r + b;
    default: return r;
  }
}

std::uint32_t Checksum(int kind, std::uint32_t initial, const void* data, std::size_t length) {
  if (data == nullptr || length == 0) return initial;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint32_t r = initial;
  for (std::size_t i = 0; i < length; ++i) r = ChecksumStep(kind, r, bytes[i]);
  return r;
}

}  // namespace banvero
