/*
 * Keeps the stored program, the timed output queue and the event list that the protocol receivers
 * work on. A receiver checks a stream, stores it if the reason comes back empty, queues any answer
 * and reports; bytes and events are then drained separately.
 */
#include "BoardState.h"

#include "core/Codec.h"
#include "core/DeviceLibrary.h"

namespace banvero::board {

namespace {
void Ignore(TContext, std::uint8_t, const std::string&) {}
}  // namespace

TBoardState::TBoardState(TBoardOptions options)
    : options_(std::move(options)),
      program_(options_.program),
      hasProgram_(options_.hasProgram),
      dropsLeft_(options_.dropFirst) {}

bool TBoardState::DropRequest() {
  if (dropsLeft_ <= 0) return false;
  --dropsLeft_;
  return true;
}

void TBoardState::Store(std::vector<std::uint8_t> stream) {
  program_ = std::move(stream);
  hasProgram_ = true;
}

std::string TBoardState::CheckStream(const std::vector<std::uint8_t>& stream) const {
  if (stream.size() > options_.capacity) return "the program exceeds the board's memory";
  // The two-byte minimum comes first because the other tests index back from the end.
  if (stream.size() < 2 || stream[stream.size() - 1] != 0x00 || stream[stream.size() - 2] != 0x00)
    return "the command stream has no end marker";
  const int result = DecodeCommandStream(0, options_.library, stream.data(), stream.size(), &Ignore,
                                         LibraryGeometry(options_.library).symbols);
  return result == kCodecOk ? std::string() : "the stream holds a command the library does not have";
}

// All bytes of one call share a due time. Draining stops at the first byte not yet due, so a time
// earlier than one already queued would wait behind it.
void TBoardState::Send(const std::uint8_t* data, std::size_t size, TTime at) {
  for (std::size_t i = 0; i < size; ++i) output_.push_back({at, data[i]});
}

void TBoardState::TakeOutput(TTime now, std::vector<TTimedByte>& out) {
  while (!output_.empty() && output_.front().at <= now) {
    out.push_back(output_.front());
    output_.pop_front();
  }
}

bool TBoardState::NextOutput(TTime& when) const {
  if (output_.empty()) return false;
  when = output_.front().at;
  return true;
}

void TBoardState::Report(TBoardEvent event, TTime at) {
  // Stamped at report time, so an accepted clock request shows the time it has just set.
  event.time = clock_.Text(at);
  events_.push_back(std::move(event));
}

std::vector<TBoardEvent> TBoardState::TakeEvents() {
  std::vector<TBoardEvent> taken;
  taken.swap(events_);
  return taken;
}

}  // namespace banvero::board
