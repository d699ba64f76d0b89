// The simulated UART line: bytes leave at the line rate, the queue reports
// what has not started yet, and the far end gets each byte on time.
#include <gtest/gtest.h>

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

TEST(SimulatedUart, DrainsAtTheLineRateAndDeliversEachByteWhenItsLastBitArrives) {
  RecordingPeer peer;
  TSimulatedUart line(peer);
  line.Configure(At(9600));
  const std::vector<std::uint8_t> data(48, 0x55);
  const auto start = TLineClock::now();
  ASSERT_EQ(line.Write(data.data(), data.size()), 48);
  EXPECT_EQ(line.OutputQueue(), 47) << "the first byte is on the wire at once";
  EXPECT_TRUE(line.WaitDrained(1000));
  const auto drained = std::chrono::duration_cast<std::chrono::microseconds>(TLineClock::now() - start).count();
  EXPECT_NEAR(static_cast<double>(drained), 47 * 1042.0, 47 * 1042.0 * 0.1);
  EXPECT_TRUE(line.WaitDrained(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  line.OutputQueue();
  ASSERT_EQ(peer.arrivals.size(), 48u);
  const auto gap = peer.arrivals[10].at - peer.arrivals[9].at;
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(gap).count(), 1042);
}

TEST(SimulatedUart, AnswersComeBackAtTheLineRate) {
  RecordingPeer peer;
  peer.echo = true;
  TSimulatedUart line(peer);
  line.Configure(At(2400));
  const std::uint8_t data[3] = {1, 2, 3};
  line.Write(data, 3);
  std::uint8_t got[8];
  EXPECT_EQ(line.Read(got, sizeof got), 0);
  // Three bytes out and the echo of the last back: about four characters of 4.2 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(line.Read(got, sizeof got), 3);
  EXPECT_EQ(got[2], 3);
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
