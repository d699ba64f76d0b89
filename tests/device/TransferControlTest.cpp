// The transfer hooks without a window: the answer delay read anew and
// clamped, the queue waited for (in sleeps, with the pump running), RTS,
// progress, and a line that fails under the hooks.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include "DeviceTestSupport.h"
#include "device/lines/SimulatedUart.h"

namespace banvero::test {
namespace {

long CpuMicroseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

TEST(TransferControl, AnswerDelayIsReadEachTimeAndKeptIn40To1000) {
  Pty pty;
  MapSettings settings;
  PortRig rig(pty.Path(), &settings);
  int pumps = 0;
  TTransferControl control(rig.port, &settings, {[&] { ++pumps; }, {}, {}, {}, {}});
  ASSERT_TRUE(rig.port.Open());
  struct Case {
    const char* value;  // nullptr: the key is missing
    long waited;
  };
  for (const Case& c : std::vector<Case>{{nullptr, 50}, {"5", 40}, {"5000", 1000}, {"300", 300}}) {
    if (c.value != nullptr) settings.Set("Common", "AnswerDelay", c.value);
    pumps = 0;
    const auto start = Clock::now();
    EXPECT_TRUE(control.Answer().empty());
    const long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, c.waited) << (c.value ? c.value : "missing");
    EXPECT_LT(elapsed, c.waited + 10 + 400) << (c.value ? c.value : "missing");
    EXPECT_GE(pumps, static_cast<int>(c.waited / 25)) << "the window keeps painting while it waits";
  }
}

TEST(TransferControl, TheAnswerIsWhatArrivedDuringTheDelay) {
  WirePeer peer([](WirePeer& p, const ByteList& all) {
    if (all.size() == 3) p.Send({0xCC, 0xCD, 0x55});
  });
  PortRig rig(peer.Path());
  ASSERT_TRUE(rig.port.Open());
  const std::uint8_t hello[3] = {0xCC, 0xCD, 0x24};
  EXPECT_EQ(rig.control.Send(hello, 3), 0);
  const auto answer = rig.control.Answer();
  EXPECT_EQ(ByteList(answer.begin(), answer.end()), (ByteList{0xCC, 0xCD, 0x55}));
}

// A far end that takes everything and says nothing.
class Sink : public TUartPeer {
 public:
  void Receive(std::uint8_t, TLineTime) override { ++received; }
  void Collect(TLineTime, std::vector<TTimedByte>&) override {}
  int received = 0;
};

TEST(TransferControl, ASendReturnsWhenItsLastByteStartsAndSleepsMeanwhile) {
  Sink sink;
  TsComPort port;
  port.SetLineOpener([&](TPortError&) { return std::make_unique<TSimulatedUart>(sink); });
  port.SetComPortSpeed(br1200);
  MapSettings settings;
  TTransferControl control(port, &settings);
  ASSERT_TRUE(port.Open());
  const ByteList block(30, 0x41);
  const auto start = Clock::now();
  const long cpuStart = CpuMicroseconds();
  ASSERT_EQ(control.Send(block.data(), static_cast<int>(block.size())), 0);
  const long waited = MillisecondsSince(start);
  const long cpu = (CpuMicroseconds() - cpuStart) / 1000;
  // 29 characters of 8.3 ms go before the last one starts.
  EXPECT_GE(waited, 230);
  EXPECT_LT(cpu, waited / 10) << "waiting must not keep a core busy";
  EXPECT_GE(sink.received, 29);
}

// A simulated UART whose RTS the driver refuses, counting what the transfer asks of it.
class CountingUart : public TSimulatedUart {
 public:
  explicit CountingUart(TUartPeer& peer) : TSimulatedUart(peer) {}
  bool SetRTS(bool) override {
    ++rtsCalls;
    return false;
  }
  long Write(const std::uint8_t* data, std::size_t size) override {
    ++writes;
    return TSimulatedUart::Write(data, size);
  }
  int rtsCalls = 0;
  int writes = 0;
};

TEST(TransferControl, AProgramGoesOutInBlocksAndARefusedRtsIsAskedForOnce) {
  Sink sink;
  CountingUart* line = nullptr;
  TsComPort port;
  port.SetLineOpener([&](TPortError&) {
    auto made = std::make_unique<CountingUart>(sink);
    line = made.get();
    return made;
  });
  port.SetComPortSpeed(br115200);
  MapSettings settings;
  TTransferControl control(port, &settings);
  TStrokeArray document;
  Fill(document, 10, {{255, std::string(2000, 'r')}});  // RS-485: no handshake answer to wait for
  RegisterDeviceExchanges();
  document.Transfer = control.Hooks();
  ASSERT_TRUE(port.Open());
  ASSERT_EQ(document.ProgramDevice(0, false, 1, 0, 128), 0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->rtsCalls, 1);
  EXPECT_LT(line->writes, 2000 / 32) << "one write per block, not per byte";
}

TEST(TransferControl, OnAPseudoTerminalTheAnswerWaitsForTheLineTime) {
  // The peer answers as soon as the whole frame is in its buffer, long before
  // the frame could have crossed a 1200 bit/s line. The control must not ask
  // for the answer (nor return from Send) before that line time.
  WirePeer peer([](WirePeer& p, const ByteList& all) {
    if (all.size() == 60) p.Send({0x42});
  });
  PortRig rig(peer.Path());
  rig.port.SetComPortSpeed(br1200);
  ASSERT_TRUE(rig.port.Open());
  const ByteList frame(60, 0x11);
  const auto start = Clock::now();
  ASSERT_EQ(rig.control.Send(frame.data(), 60), 0);
  EXPECT_GE(MillisecondsSince(start), 59 * 1000 * 10 / 1200) << "the last byte starts after 59 characters";
  const auto answer = rig.control.Answer();
  EXPECT_GE(MillisecondsSince(start), 60 * 1000 * 10 / 1200 + 150) << "line time, then the answer delay";
  EXPECT_EQ(ByteList(answer.begin(), answer.end()), ByteList{0x42});
}

// What each traced frame was, in order: kind, then the bytes it carried.
struct TracedFrame {
  TFrameKind kind;
  std::string what;
  ByteList bytes;
};

void TraceInto(TTransferControl& control, std::vector<TracedFrame>& frames) {
  control.SetTrace([&frames](const TFrameTrace& frame) {
    frames.push_back({frame.kind, frame.what, ByteList(frame.bytes.begin(), frame.bytes.end())});
  });
}

TEST(TransferControl, InputWaitingBeforeAnExchangeIsDroppedNotTakenForItsAnswer) {
  WirePeer peer;
  PortRig rig(peer.Path());
  std::vector<TracedFrame> frames;
  TraceInto(rig.control, frames);
  ASSERT_TRUE(rig.port.Open());
  rig.control.BeginCommand();
  peer.Send({0xCC, 0xCD, 0x55});  // a late answer of an earlier run
  ASSERT_TRUE(peer.Terminal().WaitUnread(3));
  const std::uint8_t hello[3] = {0xCC, 0xCD, 0x24};
  ASSERT_EQ(rig.control.Send(hello, 3), 0);
  EXPECT_TRUE(rig.control.Answer().empty());
  // The trace shows the thrown-away bytes, and they count as nothing received.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].kind, TFrameKind::Dropped);
  EXPECT_EQ(frames[0].bytes, (ByteList{0xCC, 0xCD, 0x55}));
  EXPECT_EQ(frames[1].kind, TFrameKind::Sent);
  EXPECT_EQ(frames[2].kind, TFrameKind::Received);
  EXPECT_TRUE(frames[2].bytes.empty());
}

TEST(TransferControl, ProgressIsBroughtInto0To100) {
  Pty pty;
  TsComPort port;
  std::vector<int> shown;
  TTransferControl control(port, nullptr, {{}, {}, [&](int p) { shown.push_back(p); }, {}, {}});
  control.Progress(-5);
  control.Progress(42);
  control.Progress(250);
  EXPECT_EQ(shown, (std::vector<int>{0, 42, 100}));
}

TEST(TransferControl, SendFailsAtOnceWhenTheFarEndIsGone) {
  Pty pty;
  PortRig rig(pty.Path());
  ASSERT_TRUE(rig.port.Open());
  pty.CloseKeeper();
  pty.CloseMaster();
  std::vector<TracedFrame> frames;
  TraceInto(rig.control, frames);
  const ByteList bytes(50, 1);
  const auto start = Clock::now();
  EXPECT_NE(rig.control.Send(bytes.data(), 50), 0);
  EXPECT_LT(MillisecondsSince(start), 500);
  // Nothing is shown as sent that the line did not take, and the trace says where the line went.
  ASSERT_FALSE(frames.empty());
  for (const TracedFrame& frame : frames)
    if (frame.kind == TFrameKind::Sent) EXPECT_TRUE(frame.bytes.empty());
  EXPECT_EQ(frames.back().kind, TFrameKind::LineLost);
  EXPECT_EQ(frames.back().what.rfind("line lost", 0), 0u) << frames.back().what;
  EXPECT_NE(rig.control.Send(bytes.data(), 50), 0);
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const TracedFrame& f) { return f.kind == TFrameKind::LineLost; }), 1)
      << "said once per command";
}

}  // namespace
}  // namespace banvero::test
