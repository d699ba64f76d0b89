/*
 * Cuts a command stream into blocks, builds the frames around them and recognises the board's
 * reply. The padded length chosen while cutting runs through all of it: the request header derives
 * its counts from it, and the last block's value fixes the final answer. That answer is built and
 * checked by separate functions with the same formula, so the two must change together.
 */
#include "device/protocols/ModBusFraming.h"

#include <algorithm>

#include "device/protocols/ProtocolRules.h"
#include "core/Checksum.h"

namespace banvero {

std::vector<TModBusBlock> CutModBusBlocks(std::span<const std::uint8_t> stream) {
  std::vector<TModBusBlock> blocks;
  std::size_t position = 0;
  std::size_t remaining = stream.size();
  // When neither block ends in zero, 300 bytes give blocks of 227 and 73, padded to 230 and 76.
  // Holding back a zero needs m > 2, so each pass still consumes something and the loop ends.
  while (remaining > 0) {
    int m = static_cast<int>(std::min<std::size_t>(kModBusBlockData, remaining));
    int n = m + 2;
    // Fixed before m may shrink: 227 bytes ending in zero go out as 226, still padded to 230.
    if (n % 2 != 0) ++n;
    // A block never ends in a zero byte: it moves to the next block, and N keeps one more padding byte.
    if (m > 2 && stream[position + static_cast<std::size_t>(m) - 1] == 0x00) --m;
    blocks.push_back({position, m, n});
    position += static_cast<std::size_t>(m);
    remaining -= static_cast<std::size_t>(m);
  }
  return blocks;
}

// The byte count covers the padded data plus the four bytes from marker to padded length, and the
// register count is half of it: 230 gives 234 bytes in 117 registers.
std::array<std::uint8_t, 11> ModBusBlockHeader(int address, std::uint32_t header, std::uint8_t marker,
                                               int paddedLength, bool later) {
  auto reserved = static_cast<std::uint8_t>((header >> 16) & 0xFF);
  if (later) reserved |= 0x40;
  return {static_cast<std::uint8_t>(address),
          kModBusWriteRegisters,
          0x00,
          0x00,
          0x00,
          static_cast<std::uint8_t>(paddedLength / 2 + 2),
          static_cast<std::uint8_t>(paddedLength + 4),
          marker,
          static_cast<std::uint8_t>((header >> 8) & 0xFF),
          reserved,
          static_cast<std::uint8_t>(paddedLength)};
}

std::array<std::uint8_t, 8> ModBusFinalAnswer(int address, int lastPaddedLength) {
  std::array<std::uint8_t, 8> answer{static_cast<std::uint8_t>(address), kModBusWriteRegisters, 0x00, 0x00, 0x00,
                                     static_cast<std::uint8_t>(lastPaddedLength / 2 + 4)};
  // Low byte first, so that the same CRC run over the whole frame, its own two bytes included,
  // comes to zero; the checks below rely on that.
  const std::uint32_t crc = Checksum(kChecksumModBus, 0xFFFF, answer.data(), 6);
  answer[6] = static_cast<std::uint8_t>(crc & 0xFF);
  answer[7] = static_cast<std::uint8_t>((crc >> 8) & 0xFF);
  return answer;
}

namespace {
constexpr std::uint8_t kExceptionFlag = 0x80;
constexpr std::size_t kExceptionBytes = 5;
}  // namespace

// Both outputs are written only on true. Address 0 never matches, because leading zero bytes are
// skipped before the comparison.
bool IsModBusRefusal(std::span<const std::uint8_t> answer, int address, int& function, int& exception) {
  std::size_t start = 0;
  while (start < answer.size() && answer[start] == 0x00) ++start;
  if (answer.size() - start < 2) return false;
  const std::uint8_t* frame = answer.data() + start;
  if (frame[0] != static_cast<std::uint8_t>(address) || (frame[1] & kExceptionFlag) == 0) return false;
  function = frame[1] & ~kExceptionFlag;
  const bool whole = answer.size() - start >= kExceptionBytes &&
                     Checksum(kChecksumModBus, 0xFFFF, frame, kExceptionBytes) == 0;
  exception = whole ? frame[2] : -1;
  return true;
}

std::array<std::uint8_t, 5> ModBusExceptionAnswer(int address, int function, int exception) {
  std::array<std::uint8_t, 5> answer{static_cast<std::uint8_t>(address),
                                     static_cast<std::uint8_t>(function | kExceptionFlag),
                                     static_cast<std::uint8_t>(exception)};
  const std::uint32_t crc = Checksum(kChecksumModBus, 0xFFFF, answer.data(), 3);
  answer[3] = static_cast<std::uint8_t>(crc & 0xFF);
  answer[4] = static_cast<std::uint8_t>((crc >> 8) & 0xFF);
  return answer;
}

bool IsModBusFinalAnswer(std::span<const std::uint8_t> answer, int address, int lastPaddedLength) {
  std::size_t start = 0;
  while (start < answer.size() && answer[start] == 0x00) ++start;
  if (answer.size() - start < 8) return false;
  const std::uint8_t* frame = answer.data() + start;
  const std::uint8_t expected[6] = {static_cast<std::uint8_t>(address), kModBusWriteRegisters, 0x00, 0x00, 0x00,
                                    static_cast<std::uint8_t>(lastPaddedLength / 2 + 4)};
  // Bytes after the eighth are ignored.
  return std::equal(expected, expected + 6, frame) && Checksum(kChecksumModBus, 0xFFFF, frame, 8) == 0;
}

}  // namespace banvero
