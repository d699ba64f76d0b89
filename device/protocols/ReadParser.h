#pragma once
// The parser of a board's answer to a read request: the command stream after
// the status byte, taken command by command while the bytes keep arriving in
// buffers. A command, its code or its text may be split between buffers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/Codec.h"
#include "core/DeviceLibrary.h"

namespace banvero {

// Hands out the next buffer of the answer (empty when nothing more came).
using TReadRefill = std::function<std::span<const std::uint8_t>()>;

// Bounds against a board that never stops: far beyond any board's memory.
inline constexpr std::size_t kMaxReadStreamBytes = 16 * 1024;
inline constexpr int kMaxReadRefills = 1024;
// The result of a read that ended by silence (or its deadline) before the end marker.
inline constexpr int kReadCutShort = 3;

struct TReadParserSetup {
  int library = -1;
  int symbolsPerLine = 8;
  TDeviceByteFunc deviceByte = nullptr;
  TAddCommandFunc addCommand = nullptr;          // called with context 0
  std::function<void(int)> progress;             // the command counter, 0..100 and round again
  TReadRefill refill;
};

class TReadParser {
 public:
  explicit TReadParser(TReadParserSetup setup) : setup_(std::move(setup)) {}

  // Parses from `position` of the first buffer. 0 read to the end marker,
  // kReadCutShort the board stopped before it (what came is delivered), 2 a
  // command the library does not have, or a stream beyond the bounds above.
  int Run(std::span<const std::uint8_t> first, std::size_t position);

 private:
  enum class Step { Ok, Ended, Overflow };
  Step Advance();
  Step Check();
  Step Refill();
  std::uint8_t Current() const { return buffer_[position_]; }
  // Collects text bytes up to the next zero byte (left unread); the step that ended it.
  Step Collect(std::string& text);
  void Deliver(std::uint8_t code, const std::string& text);
  void CountCommand();

  TReadParserSetup setup_;
  std::span<const std::uint8_t> buffer_;
  std::size_t position_ = 0;
  std::size_t consumed_ = 0;
  int refills_ = 0;
  int counter_ = 0;
  bool ended_ = false;
};

}  // namespace banvero
