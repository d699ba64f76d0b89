// Boards that misbehave: garbage, endless bytes, a stream without its end
// marker, a board that stops mid-answer, a line that disappears. Each
// transfer ends with its result within the time-outs, with bounded memory.
#include <gtest/gtest.h>

#include <future>

#include "DeviceTestSupport.h"
#include "device/protocols/ReadParser.h"

namespace banvero::test {
namespace {

const ByteList kReadRequest{0xCC, 0xCD, 0x34};

int Read(const std::string& path, TStrokeArray& document) {
  PortRig rig(path);
  document.Transfer = rig.control.Hooks();
  if (!rig.port.Open()) return -1;
  return document.ReadDevice(1);
}

TEST(BadBoard, GarbageInsteadOfAnAnswerIsNoAnswer) {
  WirePeer peer([](WirePeer& p, const ByteList& all) {
    if (EndsWith(all, kReadRequest)) p.Send({0x13, 0x37, 0xFF, 0x00, 0x42, 0x99});
  });
  TStrokeArray document;
  document.SetLibrary(0);
  const auto start = Clock::now();
  EXPECT_EQ(Read(peer.Path(), document), 1);
  EXPECT_LT(MillisecondsSince(start), 1000);
  EXPECT_EQ(document.Count(), 0);
}

TEST(BadBoard, AnEndlessAnswerIsCutOffWithinBounds) {
  std::atomic<bool> flood{false};
  std::atomic<bool> done{false};
  WirePeer peer([&](WirePeer& p, const ByteList& all) {
    if (EndsWith(all, kReadRequest)) {
      p.Send({0xCC, 0xCD, 0x55});
      flood = true;
    }
  });
  std::thread flooder([&] {
    const ByteList chunk(1024, 'z');
    while (!done) {
      // Whatever does not fit into the terminal is dropped: the board just keeps going.
      if (flood) ::write(peer.Terminal().Master(), chunk.data(), chunk.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  TStrokeArray document;
  document.SetLibrary(1);
  const auto start = Clock::now();
  EXPECT_EQ(Read(peer.Path(), document), 2);
  EXPECT_LT(MillisecondsSince(start), 6000);
  done = true;
  flooder.join();
  ASSERT_EQ(document.Count(), 1);
  EXPECT_LE(document.GetStoredText(0).size(), kMaxReadStreamBytes);
}

TEST(BadBoard, AStreamWithoutEndMarkerKeepsWhatCame) {
  WirePeer peer([](WirePeer& p, const ByteList& all) {
    if (EndsWith(all, kReadRequest)) p.Send({0xCC, 0xCD, 0x55, 0x00, 0x14, 'A', 'B', 0x00, 0x05, 'C', 'D'});
  });
  TStrokeArray document;
  document.SetLibrary(0);
  EXPECT_EQ(Read(peer.Path(), document), kReadCutShort) << "what came is kept, but it is not the whole program";
  ASSERT_EQ(document.Count(), 3);
  EXPECT_EQ(document.GetStoredText(2), "CD");
}

TEST(BadBoard, ALineClosedMidReadEndsTheReadWithWhatCame) {
  // The far end goes once the first answer was taken, before the refill asks for more.
  std::promise<void> taken, closed;
  std::shared_future<void> answerTaken = taken.get_future().share(), lineClosed = closed.get_future().share();
  WirePeer peer([&](WirePeer& p, const ByteList& all) {
    if (!EndsWith(all, kReadRequest)) return;
    p.Send({0xCC, 0xCD, 0x55, 'p', 'a', 'r', 't'});
    answerTaken.wait_for(std::chrono::seconds(10));
    p.Terminal().CloseKeeper();
    p.Terminal().CloseMaster();
    closed.set_value();
  });
  TStrokeArray document;
  document.SetLibrary(2);
  PortRig rig(peer.Path());
  bool first = true;
  rig.control.SetTrace([&](const TFrameTrace& frame) {
    if (frame.kind != TFrameKind::Received || !first) return;
    first = false;
    taken.set_value();
    lineClosed.wait_for(std::chrono::seconds(10));
  });
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  const auto start = Clock::now();
  EXPECT_EQ(document.ReadDevice(1), kReadCutShort);
  EXPECT_LT(MillisecondsSince(start), 2000);
  EXPECT_EQ(lineClosed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  ASSERT_EQ(document.Count(), 1);
  EXPECT_EQ(document.GetStoredText(0), "part");
}

TEST(BadBoard, ALineClosedMidProgrammingFailsQuickly) {
  // Closed as soon as the first block's header is in: the 50 ms wait after it makes this certain.
  WirePeer peer([](WirePeer& p, const ByteList& all) {
    if (all.size() >= 11) {
      p.Terminal().CloseKeeper();
      p.Terminal().CloseMaster();
    }
  });
  TStrokeArray document;
  Fill(document, 8, {{255, std::string(3000, 'q')}});
  PortRig rig(peer.Path());
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  const auto start = Clock::now();
  EXPECT_EQ(document.ProgramDevice(0, false, 1, 0, 128), 1);
  EXPECT_LT(MillisecondsSince(start), 1000);
}

TEST(BadBoard, AModBusBoardThatStopsMidAnswerFails) {
  WirePeer peer([done = false](WirePeer& p, const ByteList& all) mutable {
    // Half of the final answer after the last block (N = 4: 17 bytes from its header).
    if (!done && all.size() >= 17 && all[all.size() - 7] == 4) {
      done = true;
      p.Send({0x00, 0x05, 0x10, 0x00});
    }
  });
  TStrokeArray document;
  Fill(document, 3, {{255, "abc"}});
  PortRig rig(peer.Path());
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  EXPECT_EQ(document.ProgramDevice(0, false, 5, 0, 128), 1);
}

TEST(BadBoard, ABoardProcessKilledMidTransferLeavesAFailure) {
  TempDir dir;
  BoardProcess board({"--library", "3", "--address", "1"}, dir.File("events.log"));
  TStrokeArray document;
  Fill(document, 3, {{255, std::string(3000, 'k')}});
  PortRig rig(board.Path());
  // Fourteen blocks, each a header and a body: the board goes after the fourth block's header.
  int sent = 0;
  rig.control.SetTrace([&](const TFrameTrace& frame) {
    if (frame.kind == TFrameKind::Sent && ++sent == 7) board.Kill();
  });
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  const auto start = Clock::now();
  EXPECT_EQ(document.ProgramDevice(0, false, 1, 0, 128), 1);
  EXPECT_LT(MillisecondsSince(start), 3000);
  EXPECT_GE(sent, 7) << "the kill came in the middle of the transfer";
}

}  // namespace
}  // namespace banvero::test
