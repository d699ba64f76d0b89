#pragma once
// One checksum routine with four kinds:
//   0 CRC-16 polynomial 0x1021 (not reflected), 1 CRC-16/MODBUS,
//   2 CRC-32 (reflected 0xEDB88320), 3 byte sum. No final XOR is applied.
#include <cstddef>
#include <cstdint>

namespace banvero {

enum TChecksumKind : int {
  kChecksumCrc16 = 0,
  kChecksumModBus = 1,
  kChecksumCrc32 = 2,
  kChecksumByteSum = 3,
};

std::uint32_t ChecksumInitial(int kind);
std::uint32_t ChecksumStep(int kind, std::uint32_t reg, std::uint8_t byte);
// Folds the bytes in order; a null pointer or a length of 0 returns the initial value.
std::uint32_t Checksum(int kind, std::uint32_t initial, const void* data, std::size_t length);

}  // namespace banvero
