/*
 * Rebuilds a command stream from write-multiple-registers frames. Each byte is appended and the
 * buffer trimmed until its start looks like a request; at the declared length the frame goes to
 * the clock or to the program assembly and the buffer empties. Assembly state outlives single
 * frames: the first failure is remembered, and the closing block stores or refuses the program,
 * reports it and resets that state.
 */
#include "ModBusReceiver.h"

#include "core/Checksum.h"
#include "device/protocols/ModBusFraming.h"
#include "device/protocols/ProtocolRules.h"

namespace banvero::board {

namespace {
constexpr std::size_t kHeaderBytes = 7;
constexpr int kFullBlock = 230;
constexpr std::uint8_t kLaterBlock = 0x40;
// The exceptions of write multiple registers: beyond the memory, and content the board cannot show.
constexpr int kIllegalDataAddress = 2;
constexpr int kIllegalDataValue = 3;
}  // namespace

TBoardEvent TModBusReceiver::Event(const char* name) const {
  TBoardEvent event;
  event.event = name;
  event.protocol = "modbus";
  return event;
}

// Judges only the bytes that have arrived, so a partial header passes. The register count must be
// 1 to 123 and the byte count twice that: 7 registers go with 14 bytes.
bool TModBusReceiver::HeaderPlausible() const {
  const std::size_t have = frame_.size();
  if (have > 1 && frame_[1] != kModBusWriteRegisters) return false;
  if (have > 2 && frame_[2] != 0x00) return false;
  if (have > 3 && frame_[3] != 0x00) return false;
  if (have > 4 && frame_[4] != 0x00) return false;
  if (have > 5 && (frame_[5] == 0 || frame_[5] > 123)) return false;
  if (have > 6 && frame_[6] != frame_[5] * 2) return false;
  return true;
}

void TModBusReceiver::Resynchronise() {
  while (!frame_.empty() && !HeaderPlausible()) frame_.erase(frame_.begin());
}

void TModBusReceiver::Receive(std::uint8_t byte, TTime at) {
  last_ = at;
  frame_.push_back(byte);
  Resynchronise();
  // Two CRC bytes follow the data: the clock request has 7 + 14 + 2 = 23. A header can fail only
  // while its first seven bytes arrive, so the size cannot skip past this total.
  if (frame_.size() >= kHeaderBytes && frame_.size() == kHeaderBytes + frame_[6] + 2u) Complete(at);
}

void TModBusReceiver::Complete(TTime at) {
  // Running the CRC over the frame with its own CRC attached gives 0 when it is intact.
  const bool crcOk = Checksum(kChecksumModBus, 0xFFFF, frame_.data(), frame_.size()) == 0;
  if (state_.Addressed(frame_[0])) {
    // The clock request carries 0x20 0x0A where a block has its reserved byte and length.
    const bool clock = frame_[6] == 14 && frame_[9] == 0x20 && frame_[10] == 0x0A;
    if (clock) {
      ClockFrame(crcOk, at);
    } else {
      ProgramBlock(crcOk, at);
    }
  }
  frame_.clear();
}

// The bytes handed to Set start at index 11, and indices 18 to 20 must be zero. Set comes last in
// the test because it changes the clock, which a bad CRC or a non-zero tail must leave alone.
void TModBusReceiver::ClockFrame(bool crcOk, TTime at) {
  TBoardEvent event = Event("clock");
  event.address = frame_[0];
  event.stream.assign(frame_.begin() + 11, frame_.begin() + 21);
  if (!crcOk) {
    event.ok = false;
    event.error = "CRC error";
  } else if (frame_[18] != 0 || frame_[19] != 0 || frame_[20] != 0 || !state_.Clock().Set(&frame_[11], at)) {
    event.ok = false;
    event.error = "the clock request holds no valid time";
  }
  state_.Report(std::move(event), at);
}

void TModBusReceiver::ProgramBlock(bool crcOk, TTime at) {
  const int padded = frame_[10];
  const bool later = (frame_[9] & kLaterBlock) != 0;
  const int marker = frame_[7];
  if (!assembling_ || (!later && !stream_.empty())) {
    // A block without the later-block flag starts a new program.
    assembling_ = true;
    stream_.clear();
    failure_.clear();
    exception_ = -1;
    previousMarker_ = -1;
    programAddress_ = frame_[0];
  }
  auto fail = [this](const std::string& why) {
    if (failure_.empty()) failure_ = why;
  };
  if (!crcOk) fail("CRC error");
  if (padded != frame_[6] - 4 || padded % 2 != 0 || padded < 4 || padded > kFullBlock) fail("bad block length");
  if (marker == previousMarker_) fail("block marker repeated");
  previousMarker_ = marker;
  // After a failure the remaining data blocks are ignored, but the closing block of length 4 still
  // goes on, since it ends and reports the transfer.
  if (!failure_.empty() && padded != 4) return;

  const std::uint8_t* data = &frame_[11];
  if (padded == 4) {
    // The last block holds the stream's final zero byte(s).
    const bool halfMarker = !stream_.empty() && stream_.back() == 0x00;
    // A stream already ending in zero gets one more, any other gets two, so it closes with two
    // zeros either way.
    stream_.push_back(0x00);
    if (!halfMarker) stream_.push_back(0x00);
    EndProgram(at);
    return;
  }
  int used;
  if (padded == kFullBlock) {
    // 227 data bytes end in a non-zero byte; 226 leave a padding zero in their place.
    used = data[226] != 0 ? 227 : 226;
  } else {
    // The block before the last: the stream up to the first byte of its end marker.
    int last = padded - 1;
    while (last >= 0 && data[last] == 0) --last;
    // One zero beyond the last non-zero byte is kept: with 12 bytes and the last non-zero at index
    // 8, 10 are used. If index 11 is non-zero, the 13 needed exceed the block and it fails.
    used = last + 2;
    if (last < 0 || used > padded) {
      fail("bad block padding");
      return;
    }
  }
  // A stream up to two bytes over passes here and is refused by CheckStream at the end with the
  // same exception code.
  if (stream_.size() + static_cast<std::size_t>(used) > state_.Options().capacity + 2) {
    if (failure_.empty()) exception_ = kIllegalDataAddress;
    fail("the program exceeds the board's memory");
    return;
  }
  stream_.insert(stream_.end(), data, data + used);
}

void TModBusReceiver::EndProgram(TTime at) {
  TBoardEvent event = Event("program");
  event.address = programAddress_;
  event.stream = stream_;
  event.error = failure_.empty() ? state_.CheckStream(stream_) : failure_;
  // A dropped transfer is neither stored nor answered; a broadcast is not counted as a request.
  const bool dropped = programAddress_ != 0 && state_.DropRequest();
  if (dropped) event.error = "request dropped (--drop-first)";
  event.ok = event.error.empty();
  // A CRC or block format failure leaves the code at -1 and so gets no answer; a stream that fails
  // its check picks one here.
  if (failure_.empty() && !event.ok)
    exception_ = stream_.size() > state_.Options().capacity ? kIllegalDataAddress : kIllegalDataValue;
  if (event.ok) state_.Store(stream_);
  // Only a board addressed on its own answers; a broadcast stays unanswered.
  if (programAddress_ != 0 && !state_.Options().silent && !dropped) {
    if (event.ok) {
      const auto answer = ModBusFinalAnswer(state_.Options().address, 4);
      state_.Send(answer.data(), answer.size(), at);
    } else if (exception_ >= 0) {
      const auto answer = ModBusExceptionAnswer(state_.Options().address, kModBusWriteRegisters, exception_);
      state_.Send(answer.data(), answer.size(), at);
    }
  }
  state_.Report(std::move(event), at);
  assembling_ = false;
  stream_.clear();
  failure_.clear();
  exception_ = -1;
  previousMarker_ = -1;
}

bool TModBusReceiver::Deadline(TTime& when) const {
  // An unfinished program keeps the deadline alive between frames, when the buffer is empty.
  if (frame_.empty() && !assembling_) return false;
  when = last_ + std::chrono::milliseconds(state_.Options().frameTimeoutMs);
  return true;
}

void TModBusReceiver::Expire(TTime now) {
  TTime when;
  if (!Deadline(when) || now < when) return;
  if (assembling_ || frame_.size() >= kHeaderBytes) {
    TBoardEvent event = Event("program");
    event.address = assembling_ ? programAddress_ : frame_[0];
    event.ok = false;
    event.error = "the transfer stopped before its last block";
    event.stream = stream_;
    state_.Report(std::move(event), now);
  }
  frame_.clear();
  assembling_ = false;
  stream_.clear();
  failure_.clear();
  previousMarker_ = -1;
}

}  // namespace banvero::board
