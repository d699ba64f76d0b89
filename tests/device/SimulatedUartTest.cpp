// The simulated UART line: bytes leave at the line rate, the queue reports
// what has not started yet, and the far end gets each byte on time.
#include <gtest/gtest.h>

#include <algorithm>

#include "DeviceTestSupport.h"
#include "device/lines/SimulatedUart.h"

namespace banvero::test {
namespace {

// Records arrivals; echoes each byte back when asked to.
class RecordingPeer : public TUartPeer {
 public:
  void Receive(std::uint8_t byte, TLineTime at) override {
    arrivals.push_back({at, byte});
    if (echo) pending.push_back({at, byte});
  }
  void Collect(TLineTime now, std::vector<TTimedByte>& out) override {
    while (!pending.empty() && pending.front().at <= now) {
      out.push_back(pending.front());
      pending.erase(pending.begin());
    }
  }
  std::vector<TTimedByte> arrivals;
  std::vector<TTimedByte> pending;
  bool echo = false;
};

TLineSettings At(int rate) {
  TLineSettings settings;
  settings.bitsPerSecond = rate;
  return settings;
}

// A clock that only moves when the line sleeps or the test moves it, so the
// line's timing is checked exactly, however busy the machine is.
class HandClock : public TLineTimeSource {
 public:
  TLineTime Now() override { return now_; }
  void SleepUntil(TLineTime when) override { now_ = std::max(now_, when); }
  void Move(TLineClock::duration by) { now_ += by; }

 private:
  TLineTime now_ = TLineTime{} + std::chrono::hours(1);
};

using std::chrono::microseconds;

TEST(SimulatedUart, DrainsAtTheLineRateAndDeliversEachByteWhenItsLastBitArrives) {
  RecordingPeer peer;
  HandClock clock;
  TSimulatedUart line(peer, 4096, clock);
  line.Configure(At(9600));
  const auto character = line.CharacterTime();
  ASSERT_EQ(character, microseconds(1042));
  const std::vector<std::uint8_t> data(48, 0x55);
  const TLineTime start = clock.Now();
  ASSERT_EQ(line.Write(data.data(), data.size()), 48);
  EXPECT_EQ(line.OutputQueue(), 47) << "the first byte is on the wire at once";
  // Drained when the last byte starts, 47 characters on.
  EXPECT_TRUE(line.WaitDrained(1000));
  EXPECT_EQ(clock.Now() - start, 47 * character);
  EXPECT_TRUE(line.WaitDrained(0));
  EXPECT_EQ(peer.arrivals.size(), 47u) << "the last byte is still on the wire";
  clock.Move(character - microseconds(1));
  line.OutputQueue();
  EXPECT_EQ(peer.arrivals.size(), 47u);
  clock.Move(microseconds(1));
  line.OutputQueue();
  ASSERT_EQ(peer.arrivals.size(), 48u);
  for (std::size_t i = 0; i < peer.arrivals.size(); ++i)
    EXPECT_EQ(peer.arrivals[i].at - start, static_cast<long>(i + 1) * character) << i;
}

TEST(SimulatedUart, AWaitThatEndsBeforeTheLineDrainsSaysSo) {
  RecordingPeer peer;
  HandClock clock;
  TSimulatedUart line(peer, 4096, clock);
  line.Configure(At(1200));
  const std::vector<std::uint8_t> data(100, 1);
  line.Write(data.data(), data.size());
  const TLineTime start = clock.Now();
  EXPECT_FALSE(line.WaitDrained(20));
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(20)) << "the wait ends at its deadline";
  EXPECT_GT(line.OutputQueue(), 0);
}

TEST(SimulatedUart, AFullQueueIsWritableWhenItsOldestByteStarts) {
  RecordingPeer peer;
  HandClock clock;
  TSimulatedUart line(peer, 8, clock);
  line.Configure(At(9600));
  const std::vector<std::uint8_t> data(20, 2);
  EXPECT_EQ(line.Write(data.data(), data.size()), 8);
  EXPECT_EQ(line.Write(data.data(), data.size()), 1) << "the first byte is on the wire, which leaves room for one";
  const TLineTime start = clock.Now();
  EXPECT_TRUE(line.WaitWritable(1000));
  EXPECT_EQ(clock.Now() - start, line.CharacterTime());
  EXPECT_EQ(line.Write(data.data(), data.size()), 1);
  EXPECT_FALSE(line.WaitWritable(0));
}

TEST(SimulatedUart, AnswersComeBackAtTheLineRate) {
  RecordingPeer peer;
  peer.echo = true;
  HandClock clock;
  TSimulatedUart line(peer, 4096, clock);
  line.Configure(At(2400));
  const auto character = line.CharacterTime();
  const std::uint8_t data[3] = {1, 2, 3};
  line.Write(data, 3);
  std::uint8_t got[8];
  EXPECT_EQ(line.Read(got, sizeof got), 0);
  // Each byte is echoed when it has arrived and takes a character to come back:
  // the third is whole after four characters, not a microsecond before.
  clock.Move(4 * character - microseconds(1));
  EXPECT_EQ(line.Read(got, sizeof got), 2);
  clock.Move(microseconds(1));
  ASSERT_EQ(line.Read(got, sizeof got), 1);
  EXPECT_EQ(got[0], 3);
}

TEST(SimulatedUart, PurgeDropsOnlyWhatHasNotStartedAndClosingDeliversTheRest) {
  RecordingPeer peer;
  {
    TSimulatedUart line(peer);
    line.Configure(At(1200));
    const std::vector<std::uint8_t> data(10, 7);
    line.Write(data.data(), data.size());
    line.Purge(false, true);
    EXPECT_EQ(line.OutputQueue(), 0);
    line.Write(data.data(), 4);
  }
  EXPECT_EQ(peer.arrivals.size(), 5u) << "the byte on the wire and the four written later";
}

TEST(SimulatedUart, PortOverASimulatedLineSeesRts) {
  RecordingPeer peer;
  TSimulatedUart* line = nullptr;
  TsComPort port;
  port.SetLineOpener([&](TPortError&) {
    auto made = std::make_unique<TSimulatedUart>(peer);
    line = made.get();
    return made;
  });
  MapSettings settings;
  TTransferControl control(port, &settings);
  ASSERT_TRUE(port.Open());
  const std::uint8_t byte = 0x24;
  EXPECT_EQ(control.Send(&byte, 1), 0);
  EXPECT_TRUE(line->Rts()) << "the converter transmits while we send";
  control.Answer();
  EXPECT_FALSE(line->Rts()) << "and listens for the answer";
}

}  // namespace
}  // namespace banvero::test
