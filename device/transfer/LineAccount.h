#pragma once
// The transfer's own account of the wire: when the last byte written can have
// left the line, at the line's character time. Bytes written while the wire
// is busy queue behind it; bytes written on an idle wire start at once. Used
// where the line's output queue says nothing about the wire (pseudo-terminal,
// TCP, RFC 2217): there this moment is the drain.
#include <chrono>

namespace banvero {

class TLineAccount {
 public:
  using Clock = std::chrono::steady_clock;

  void SetCharacterTime(std::chrono::microseconds character) { character_ = character; }
  std::chrono::microseconds CharacterTime() const { return character_; }

  // Counts `count` characters handed to the line at `now`.
  void Written(long count, Clock::time_point now) {
    if (count <= 0) return;
    const Clock::time_point start = wireFree_ > now ? wireFree_ : now;
    wireFree_ = start + character_ * count;
  }
  // When the last byte written has left the wire.
  Clock::time_point WireFree() const { return wireFree_; }
  // When the last byte written starts on the wire.
  Clock::time_point LastByteStarts() const { return wireFree_ - character_; }
  void Reset() { wireFree_ = {}; }

 private:
  std::chrono::microseconds character_{1042};
  Clock::time_point wireFree_{};
};

}  // namespace banvero
