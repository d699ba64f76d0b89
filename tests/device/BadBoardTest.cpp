// Boards that misbehave: garbage, endless bytes, a stream without its end
// marker, a board that stops mid-answer, a line that disappears. Each
// transfer ends with its result within the time-outs, with bounded memory.
#include <gtest/gtest.h>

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
  WirePeer peer([](WirePeer& p, const ByteList& all) {
    if (!EndsWith(all, kReadRequest)) return;
    p.Send({0xCC, 0xCD, 0x55, 'p', 'a', 'r', 't'});
    // After the first answer was taken (60 ms plus the answer delay), before the refill.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    p.Terminal().CloseKeeper();
    p.Terminal().CloseMaster();
  });
  TStrokeArray document;
  document.SetLibrary(2);
  const auto start = Clock::now();
  EXPECT_EQ(Read(peer.Path(), document), kReadCutShort);
  EXPECT_LT(MillisecondsSince(start), 2000);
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
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    board.Kill();
  });
  const auto start = Clock::now();
  // Fourteen blocks with 50 ms before each: the kill comes in the middle.
  EXPECT_EQ(document.ProgramDevice(0, false, 1, 0, 128), 1);
  EXPECT_LT(MillisecondsSince(start), 3000);
  killer.join();
}

}  // namespace
}  // namespace banvero::test
