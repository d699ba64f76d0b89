// Reading a board over a pseudo-terminal: the request, the status byte and
// its failures, and a program that arrives in bursts.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"

namespace banvero::test {
namespace {

const ByteList kRequest{0xCC, 0xCD, 0x34};  // address 1

// Answers the read request with each burst in turn, `pauseMs` apart.
WirePeer::Rule Bursts(std::vector<ByteList> bursts, int pauseMs) {
  return [bursts, pauseMs, done = false](WirePeer& peer, const ByteList& all) mutable {
    if (done || !EndsWith(all, kRequest)) return;
    done = true;
    for (std::size_t i = 0; i < bursts.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      peer.Send(bursts[i]);
    }
  };
}

int Read(WirePeer& peer, TStrokeArray& document, int address = 1) {
  PortRig rig(peer.Path());
  document.Transfer = rig.control.Hooks();
  if (!rig.port.Open()) return -1;
  return document.ReadDevice(address);
}

TEST(ReadWire, StatusAnswersAndTheirResults) {
  struct Case {
    ByteList answer;
    int result;
  };
  const std::vector<Case> cases = {
      {{0xCC, 0xCD, 0x25}, kResultNoProgram},        // "%" alone: the board holds nothing
      {{0xCC, 0xCD, 0x25, 0x00}, kResultNoProgram},  // "%" with a fourth byte: the same
      {{0xCC, 0xCD}, 1},                             // no status byte at all
      {{0xCC, 0xCD, 0x55}, 1},                       // "U" without a stream
      {{0xCC, 0xCD, 0x55, 0x00, 0x00}, 0},  // an empty program
      {{0xCC, 0xCE, 0x55, 0x00, 0x00}, 1},  // another board's address
      {{0xCD, 0xCD, 0x55, 0x00, 0x00}, 1},
      {{0xCC, 0xCD, 0x41, 0x00, 0x00}, 1},  // neither "U" nor "%"
      {{}, 1},
  };
  for (const Case& c : cases) {
    WirePeer peer(Bursts({c.answer}, 0));
    TStrokeArray document;
    Fill(document, 0, {{255, "old"}});
    EXPECT_EQ(Read(peer, document), c.result) << c.answer.size();
    EXPECT_EQ(document.Count(), 0) << "the document is emptied before the request";
    EXPECT_EQ(peer.Received(), kRequest);
  }
}

TEST(ReadWire, AProgramInBurstsSplitInsideATextIsReadWhole) {
  const ByteList first{0xCC, 0xCD, 0x55, 0x00, 0x14, 'H', 'E', 'L'};
  const ByteList second{'L', 'O', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x00};
  const ByteList third{0x05, 'e', 'n', 'd', 0x00, 0x00};
  WirePeer peer(Bursts({first, second, third}, 150));
  TStrokeArray document;
  document.SetLibrary(0);
  EXPECT_EQ(Read(peer, document), 0);
  ASSERT_EQ(document.Count(), 3);
  EXPECT_EQ(document.GetCode(0), 20);
  EXPECT_EQ(document.GetStoredText(0), "HELLO       ");
  EXPECT_EQ(document.GetCode(1), 5);
  EXPECT_EQ(document.GetStoredText(2), "end");
  EXPECT_TRUE(document.Modified());
}

TEST(ReadWire, LibrariesThatCannotBeReadSendNothing) {
  WirePeer peer;
  TStrokeArray document;
  Fill(document, 3, {{255, "keep?"}});
  EXPECT_EQ(Read(peer, document), 1);
  EXPECT_EQ(document.Count(), 0);
  peer.WaitQuiet(50);
  EXPECT_TRUE(peer.Received().empty());
}

}  // namespace
}  // namespace banvero::test
