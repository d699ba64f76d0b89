#pragma once
// How a command stream is cut into ModBus write requests, and the frames
// around it. Shared by the exchange, the board model and the benchmark.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace banvero {

struct TModBusBlock {
  std::size_t position = 0;  // first stream byte of the block
  int dataBytes = 0;         // m
  int paddedLength = 0;      // N: data plus zero padding, even, 4..230
};

// The blocks in sending order; an empty stream gives no block.
std::vector<TModBusBlock> CutModBusBlocks(std::span<const std::uint8_t> stream);

// The 11-byte request header of a block; `later` marks every block after the first.
std::array<std::uint8_t, 11> ModBusBlockHeader(int address, std::uint32_t header, std::uint8_t marker,
                                               int paddedLength, bool later);

// The answer the board gives after the last block, as the editor expects it.
std::array<std::uint8_t, 8> ModBusFinalAnswer(int address, int lastPaddedLength);

// True when the answer (after leading zero bytes) starts with that final answer
// and its CRC checks.
bool IsModBusFinalAnswer(std::span<const std::uint8_t> answer, int address, int lastPaddedLength);

// A ModBus exception answer: the board's address and a function with its top
// bit set, after leading zero bytes. `function` gets the refused function;
// `exception` the exception code when the frame is whole and its CRC checks,
// else -1 (a refusal cut short still names the function).
bool IsModBusRefusal(std::span<const std::uint8_t> answer, int address, int& function, int& exception);

// The exception answer a board gives instead of the final answer.
std::array<std::uint8_t, 5> ModBusExceptionAnswer(int address, int function, int exception);

// Draws the marker of the next block: 0..254, never the previous one, 0x00 or 0xD5.
template <typename Random>
std::uint8_t NextBlockMarker(Random& random, std::uint8_t previous) {
  for (;;) {
    const auto value = static_cast<std::uint8_t>(random() % 255);
    if (value != previous && value != 0x00 && value != 0xD5) return value;
  }
}

}  // namespace banvero
