/*
 * Simulates a serial line by giving each byte a start and an end time on the wire, with no thread
 * behind it. Write schedules bytes towards the peer; Advance delivers those whose end has passed
 * and schedules the peer's answers for Read. Reads, writes, purges and waits call Advance first,
 * so they work on the state as of now. Each direction remembers when its wire is next free, which
 * makes bytes follow one another.
 */
#include "device/lines/SimulatedUart.h"

#include <time.h>

#include <algorithm>

namespace banvero {

namespace {

constexpr std::size_t kInputCapacity = 64 * 1024;

class TSteadyLineTime : public TLineTimeSource {
 public:
  TLineTime Now() override { return TLineClock::now(); }
  void SleepUntil(TLineTime when) override {
    // An absolute deadline keeps many short sleeps from adding up their overshoot.
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec target{};
    target.tv_sec = static_cast<time_t>(seconds.count());
    target.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    // A signal can end the sleep early; because the target is absolute, calling again waits only
    // for what is left.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) != 0) {
    }
  }
};

}  // namespace

TLineTimeSource& SteadyLineTime() {
  static TSteadyLineTime steady;
  return steady;
}

TSimulatedUart::TSimulatedUart(TUartPeer& peer, std::size_t outputCapacity, TLineTimeSource& time)
    : peer_(peer), time_(time), capacity_(outputCapacity), character_(std::chrono::microseconds(1042)) {}

TSimulatedUart::~TSimulatedUart() {
  if (!outgoing_.empty()) time_.SleepUntil(outgoing_.back().end);
  Advance(time_.Now());
}

TPortError TSimulatedUart::Configure(const TLineSettings& settings) {
  // Bytes already scheduled keep their times; the new length applies from the next one.
  character_ = std::chrono::microseconds(CharacterMicroseconds(settings));
  return {};
}

void TSimulatedUart::Advance(TLineTime now) {
  // Delivery comes before Collect, so the peer has seen the bytes finished by now when it is asked
  // for its answers.
  while (!outgoing_.empty() && outgoing_.front().end <= now) {
    peer_.Receive(outgoing_.front().byte, outgoing_.front().end);
    outgoing_.pop_front();
  }
  collected_.clear();
  peer_.Collect(now, collected_);
  for (const TTimedByte& sent : collected_) {
    // A full input buffer drops what keeps coming, as a UART overrun does.
    if (incoming_.size() >= kInputCapacity) break;
    // With 1000 us characters, two bytes both sent at 0 occupy 0-1000 and 1000-2000.
    const TLineTime start = std::max(sent.at, incomingFree_);
    incomingFree_ = start + character_;
    incoming_.push_back({start, incomingFree_, sent.byte});
  }
}

long TSimulatedUart::QueuedAt(TLineTime now) const {
  long queued = 0;
  // Start times rise towards the back, so counting stops at the first byte already on the wire;
  // one starting exactly now is not queued.
  for (auto it = outgoing_.rbegin(); it != outgoing_.rend() && it->start > now; ++it) ++queued;
  return queued;
}

void TSimulatedUart::Purge(bool input, bool output) {
  const TLineTime now = time_.Now();
  Advance(now);
  if (input) {
    while (!incoming_.empty() && incoming_.front().end <= now) incoming_.pop_front();
  }
  if (output) {
    while (!outgoing_.empty() && outgoing_.back().start > now) outgoing_.pop_back();
    // Without this reset, new bytes would still wait out the line time of the discarded ones. A
    // byte already on the wire stays, and the next write follows its end.
    outgoingFree_ = outgoing_.empty() ? now : outgoing_.back().end;
  }
}

long TSimulatedUart::Write(const std::uint8_t* data, std::size_t size) {
  const TLineTime now = time_.Now();
  Advance(now);
  const std::size_t queued = static_cast<std::size_t>(QueuedAt(now));
  const std::size_t room = queued < capacity_ ? capacity_ - queued : 0;
  const std::size_t count = std::min(size, room);
  for (std::size_t i = 0; i < count; ++i) {
    // On an idle line the first byte starts now and so is not queued: with capacity 4, a write of
    // 10 takes 4, and OutputQueue at that same instant reports 3.
    const TLineTime start = std::max(now, outgoingFree_);
    outgoingFree_ = start + character_;
    outgoing_.push_back({start, outgoingFree_, data[i]});
  }
  return static_cast<long>(count);
}

long TSimulatedUart::Read(std::uint8_t* data, std::size_t size) {
  const TLineTime now = time_.Now();
  Advance(now);
  std::size_t count = 0;
  while (count < size && !incoming_.empty() && incoming_.front().end <= now) {
    data[count++] = incoming_.front().byte;
    incoming_.pop_front();
  }
  return static_cast<long>(count);
}

long TSimulatedUart::OutputQueue() {
  const TLineTime now = time_.Now();
  Advance(now);
  return QueuedAt(now);
}

bool TSimulatedUart::WaitWritable(int milliseconds) {
  const TLineTime now = time_.Now();
  Advance(now);
  const long queued = QueuedAt(now);
  if (static_cast<std::size_t>(queued) < capacity_) return true;
  // Room appears when the oldest waiting byte starts.
  const TLineTime room = outgoing_[outgoing_.size() - static_cast<std::size_t>(queued)].start;
  const TLineTime deadline = now + std::chrono::milliseconds(std::max(0, milliseconds));
  time_.SleepUntil(std::min(room, deadline));
  return room <= deadline;
}

bool TSimulatedUart::WaitDrained(int milliseconds) {
  const TLineTime now = time_.Now();
  Advance(now);
  if (QueuedAt(now) == 0) return true;
  // The queue counts as empty once the last byte starts, so true can come back one character time
  // before the peer has that byte.
  const TLineTime empty = outgoing_.back().start;
  const TLineTime deadline = now + std::chrono::milliseconds(std::max(0, milliseconds));
  time_.SleepUntil(std::min(empty, deadline));
  Advance(time_.Now());
  return empty <= deadline;
}

}  // namespace banvero
