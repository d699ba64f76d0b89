/*
 * Collects bytes into one length-prefixed frame, shifting the start forward while the header
 * cannot be right, and acts when the declared length is complete. An intact frame for this board
 * sets the clock or stores a program; nothing is sent back, so the outcome shows only in the
 * reported event. Silence past the timeout discards a partial frame.
 */
#include "Receiver5C.h"

#include "core/Checksum.h"

namespace banvero::board {

namespace {
constexpr std::uint8_t kFrameKind = 0x01;
constexpr std::uint8_t kClockFlag = 0x80;
constexpr std::size_t kClockLength = 12;

// Counts the bytes after the first three, so a frame is 3 + length long: a clock frame of length
// 12 takes 15.
std::size_t DeclaredLength(const std::vector<std::uint8_t>& frame) {
  return (static_cast<std::size_t>(frame[1]) << 8) | frame[2];
}
}  // namespace

bool TReceiver5C::HeaderPlausible() const {
  if (frame_.size() >= 3) {
    const std::size_t length = DeclaredLength(frame_);
    // Kind, service, at least the end marker and the sum. A longer program than
    // the board holds is still taken in whole, so the board can say so.
    if (length < 6) return false;
  }
  return frame_.size() < 4 || frame_[3] == kFrameKind;
}

void TReceiver5C::Receive(std::uint8_t byte, TTime at) {
  last_ = at;
  frame_.push_back(byte);
  while (!frame_.empty() && !HeaderPlausible()) frame_.erase(frame_.begin());
  if (frame_.size() >= 3 && frame_.size() == 3 + DeclaredLength(frame_)) Complete(at);
}

void TReceiver5C::Complete(TTime at) {
  const std::size_t size = frame_.size();
  // The sum covers everything before its own two bytes, the address included, and wraps at 16
  // bits: a total of 0x10234 compares as 0x0234.
  const std::uint32_t sum = Checksum(kChecksumByteSum, 0, frame_.data(), size - 2) & 0xFFFF;
  const std::uint32_t sent = (static_cast<std::uint32_t>(frame_[size - 2]) << 8) | frame_[size - 1];
  const bool clock = (frame_[4] & kClockFlag) != 0;
  if (state_.Addressed(frame_[0])) {
    TBoardEvent event;
    event.event = clock ? "clock" : "program";
    event.protocol = "5c";
    event.address = frame_[0];
    event.stream.assign(frame_.begin() + 5, frame_.end() - 2);
    if (sum != sent) {
      event.error = "byte sum error";
    } else if (clock) {
      // The length is tested first, which makes index 12 the last body byte; Set runs last because
      // it changes the clock.
      if (DeclaredLength(frame_) != kClockLength || frame_[12] != 0x00 || !state_.Clock().Set(&frame_[5], at))
        event.error = "the clock frame holds no valid time";
    } else {
      event.error = state_.CheckStream(event.stream);
      if (event.error.empty()) state_.Store(event.stream);
    }
    event.ok = event.error.empty();
    state_.Report(std::move(event), at);
  }
  frame_.clear();
}

bool TReceiver5C::Deadline(TTime& when) const {
  if (frame_.empty()) return false;
  when = last_ + std::chrono::milliseconds(state_.Options().frameTimeoutMs);
  return true;
}

void TReceiver5C::Expire(TTime now) {
  TTime when;
  if (!Deadline(when) || now < when) return;
  // Five bytes are needed to reach the service byte that names the event.
  if (frame_.size() >= 5) {
    TBoardEvent event;
    event.event = (frame_[4] & kClockFlag) != 0 ? "clock" : "program";
    event.protocol = "5c";
    event.address = frame_[0];
    event.ok = false;
    event.error = "the frame stopped before its end";
    state_.Report(std::move(event), now);
  }
  frame_.clear();
}

}  // namespace banvero::board
