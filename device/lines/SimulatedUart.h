#pragma once
// A UART line simulated in process: bytes leave at the line rate, and the
// output queue reports what has not started on the wire yet, as TIOCOUTQ does
// on hardware. The far end is a peer object (a board model) that receives each
// byte when its last bit has arrived and answers through the same line.
// Single-threaded and lazy: time advances whenever the near end looks.
#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "device/lines/SerialLine.h"

namespace banvero {

using TLineClock = std::chrono::steady_clock;
using TLineTime = TLineClock::time_point;

struct TTimedByte {
  TLineTime at;  // when the byte may start on the wire
  std::uint8_t byte = 0;
};

class TUartPeer {
 public:
  virtual ~TUartPeer() = default;
  // A byte that has fully arrived at `at`; calls come in time order.
  virtual void Receive(std::uint8_t byte, TLineTime at) = 0;
  // Appends, in time order, the bytes the peer sends no later than `now`.
  virtual void Collect(TLineTime now, std::vector<TTimedByte>& out) = 0;
};

// Where the line takes its time from: the steady clock, or one a test moves by hand.
class TLineTimeSource {
 public:
  virtual ~TLineTimeSource() = default;
  virtual TLineTime Now() = 0;
  virtual void SleepUntil(TLineTime when) = 0;
};

// The steady clock, with sleeps to an absolute deadline.
TLineTimeSource& SteadyLineTime();

class TSimulatedUart : public TSerialLine {
 public:
  TSimulatedUart(TUartPeer& peer, std::size_t outputCapacity = 4096, TLineTimeSource& time = SteadyLineTime());
  // Lets every queued byte reach the peer first: closing never drops them.
  ~TSimulatedUart() override;

  TPortError Configure(const TLineSettings& settings) override;
  void Purge(bool input, bool output) override;
  bool SetRTS(bool on) override {
    rts_ = on;
    return true;
  }
  long Write(const std::uint8_t* data, std::size_t size) override;
  long Read(std::uint8_t* data, std::size_t size) override;
  long OutputQueue() override;
  bool WaitWritable(int milliseconds) override;
  bool WaitDrained(int milliseconds) override;
  bool Lost() const override { return false; }
  bool QueueFollowsWire() const override { return true; }

  bool Rts() const { return rts_; }
  TLineClock::duration CharacterTime() const { return character_; }

 private:
  struct OnWire {
    TLineTime start;
    TLineTime end;
    std::uint8_t byte;
  };
  void Advance(TLineTime now);
  long QueuedAt(TLineTime now) const;

  TUartPeer& peer_;
  TLineTimeSource& time_;
  std::size_t capacity_;
  TLineClock::duration character_;
  std::deque<OnWire> outgoing_;  // towards the peer, not yet delivered
  std::deque<OnWire> incoming_;  // from the peer, in flight or arrived
  TLineTime outgoingFree_{};
  TLineTime incomingFree_{};
  std::vector<TTimedByte> collected_;
  bool rts_ = false;
};

}  // namespace banvero
