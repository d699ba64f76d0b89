/*
 * Follows a handshake byte by byte: lead byte, address, request, then a program body, a clock body
 * or a read answer. The phase decides what the next byte means, and a finished, dropped or expired
 * request returns it to idle. Results go to the shared state as stored data, queued answer bytes
 * and an event. The ready answer is queued before a body arrives, so a bad program shows only in
 * its event.
 */
#include "SimpleReceiver.h"

#include <algorithm>

#include "device/protocols/ProtocolRules.h"
#include "core/DeviceLibrary.h"

namespace banvero::board {

TBoardEvent TSimpleReceiver::Event(const char* name) const {
  TBoardEvent event;
  event.event = name;
  event.protocol = "simple";
  // The address travels as an offset from the lead byte, and the mask wraps it to 0 to 255.
  event.address = (addressByte_ - kHandshakeLead) & 0xFF;
  return event;
}

void TSimpleReceiver::Answer(std::uint8_t status, TTime at) {
  const std::uint8_t answer[3] = {kHandshakeLead, addressByte_, status};
  state_.Send(answer, sizeof answer, at);
}

void TSimpleReceiver::Receive(std::uint8_t byte, TTime at) {
  last_ = at;
  switch (phase_) {
    case State::Idle:
      if (byte == kHandshakeLead) phase_ = State::Lead;
      return;
    case State::Lead: {
      // The lead byte sent twice gives address 0, which every board accepts.
      const int address = (byte - kHandshakeLead) & 0xFF;
      if (state_.Addressed(address)) {
        addressByte_ = byte;
        phase_ = State::Address;
      } else {
        phase_ = byte == kHandshakeLead ? State::Lead : State::Idle;
      }
      return;
    }
    case State::Address:
      Request(byte, at);
      return;
    case State::Program: {
      // The end marker is seen even past the memory, so an overlong program is reported when it ends.
      const bool end = byte == 0x00 && received_ > 0 && previous_ == 0x00;
      previous_ = byte;
      ++received_;
      // Up to two bytes over the capacity are kept and the rest only set the overflow flag, so the
      // buffer stays bounded.
      if (frame_.size() < state_.Options().capacity + 2) {
        frame_.push_back(byte);
      } else {
        overflow_ = true;
      }
      if (end) FinishProgram(at);
      return;
    }
    case State::Clock:
      frame_.push_back(byte);
      if (frame_.size() == 8) FinishClock(at);
      return;
  }
}

void TSimpleReceiver::Request(std::uint8_t request, TTime at) {
  const char* kinds[] = {"program", "clock", "read"};
  const int kind = request == kRequestProgram ? 0 : request == kRequestClock ? 1 : request == kRequestRead ? 2 : -1;
  // An unknown request does not use up a drop. A dropped one leaves queued output alone and goes
  // idle, so its body is not collected.
  if (kind >= 0 && state_.DropRequest()) {
    TBoardEvent event = Event(kinds[kind]);
    event.ok = false;
    event.error = "request dropped (--drop-first)";
    state_.Report(std::move(event), at);
    phase_ = State::Idle;
    return;
  }
  // Even without an answer the phase still advances, so a sender that does not wait for one gets
  // its body taken.
  const bool answers = ReadsHandshakeAnswer(state_.Options().library) && !state_.Options().silent;
  frame_.clear();
  overflow_ = false;
  received_ = 0;
  // Has to precede Answer, or it would delete the new answer too.
  state_.CancelOutput();
  switch (request) {
    case kRequestProgram:
      if (answers) Answer(kAnswerReady, at);
      phase_ = State::Program;
      return;
    case kRequestClock:
      if (answers) Answer(kAnswerReady, at);
      phase_ = State::Clock;
      return;
    case kRequestRead:
      phase_ = State::Idle;
      ServeProgram(at);
      return;
    default:
      phase_ = request == kHandshakeLead ? State::Lead : State::Idle;
      return;
  }
}

void TSimpleReceiver::ServeProgram(TTime at) {
  TBoardEvent event = Event("read");
  const TBoardOptions& options = state_.Options();
  if (!CanReadDevice(options.library)) {
    event.ok = false;
    event.error = "boards of this library cannot be read";
    state_.Report(std::move(event), at);
    return;
  }
  if (options.silent) {
    event.ok = false;
    event.error = "silent board";
    state_.Report(std::move(event), at);
    return;
  }
  if (!state_.HasProgram()) {
    Answer(kAnswerEmpty, at);
    event.ok = false;
    event.error = "no program stored";
    state_.Report(std::move(event), at);
    return;
  }
  Answer(kAnswerReady, at);
  // Bursts with pauses in between: the reader refills its buffer every 250 ms or more.
  const std::vector<std::uint8_t>& program = state_.Program();
  // At least 1, or the loop below would never advance.
  const std::size_t burst = static_cast<std::size_t>(std::max(1, options.burstBytes));
  const auto character = std::chrono::microseconds(options.characterMicroseconds);
  const auto pause = std::chrono::milliseconds(options.burstPauseMs);
  // Leaves line time for the three answer bytes.
  TTime start = at + 3 * character;
  for (std::size_t offset = 0; offset < program.size(); offset += burst) {
    const std::size_t size = std::min(burst, program.size() - offset);
    state_.Send(program.data() + offset, size, start);
    // For 600 bytes, bursts of 256, 1000 µs a character and a 50 ms pause, sizes 256, 256 and 88
    // start 3, 309 and 615 ms after the request.
    start += static_cast<long>(size) * character + pause;
  }
  event.stream = program;
  state_.Report(std::move(event), at);
}

void TSimpleReceiver::FinishProgram(TTime at) {
  TBoardEvent event = Event("program");
  event.stream = frame_;
  event.error = overflow_ ? "the program exceeds the board's memory" : state_.CheckStream(frame_);
  event.ok = event.error.empty();
  if (event.ok) state_.Store(frame_);
  state_.Report(std::move(event), at);
  phase_ = State::Idle;
  frame_.clear();
}

void TSimpleReceiver::FinishClock(TTime at) {
  TBoardEvent event = Event("clock");
  event.stream = frame_;
  // The eighth byte must be zero, and Set is reached only then, because it changes the clock.
  if (frame_[7] != 0x00 || !state_.Clock().Set(frame_.data(), at)) {
    event.ok = false;
    event.error = "the clock frame holds no valid time";
  }
  state_.Report(std::move(event), at);
  phase_ = State::Idle;
  frame_.clear();
}

bool TSimpleReceiver::Deadline(TTime& when) const {
  if (phase_ == State::Idle) return false;
  when = last_ + std::chrono::milliseconds(state_.Options().frameTimeoutMs);
  return true;
}

void TSimpleReceiver::Expire(TTime now) {
  TTime when;
  if (!Deadline(when) || now < when) return;
  // A handshake that stalls before its request is dropped without an event.
  if (phase_ == State::Program || phase_ == State::Clock) {
    TBoardEvent event = Event(phase_ == State::Program ? "program" : "clock");
    event.ok = false;
    event.error = "the frame stopped before its end";
    event.stream = frame_;
    state_.Report(std::move(event), now);
  }
  phase_ = State::Idle;
  frame_.clear();
}

}  // namespace banvero::board
