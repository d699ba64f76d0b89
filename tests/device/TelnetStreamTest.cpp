// The telnet layer under RFC 2217 on its own: escaping, negotiation answers
// (once each, so two ends never loop), sub-negotiations split anywhere.
#include <gtest/gtest.h>

#include "device/lines/TelnetStream.h"

namespace banvero {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace telnet;

// The eight wire bytes are split at all nine positions, empty pieces included. A cut at 2 ends the
// first piece on a lone 0xFF, so the decoder has to remember it until the next Feed to tell an
// escaped data byte from the start of a command.
TEST(TelnetStream, DataWith0xFFIsDoubledAndUndoubledWhereverTheCutFalls) {
  const Bytes data{0x01, 0xFF, 0xFF, 0x00, 0xFF};
  Bytes wire;
  AppendTelnetEscaped(data, wire);
  EXPECT_EQ(wire, (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF}));
  for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
    TTelnetDecoder decoder;
    Bytes got, reply;
    decoder.Feed(std::span(wire).first(cut), got, reply);
    decoder.Feed(std::span(wire).subspan(cut), got, reply);
    EXPECT_EQ(got, data) << cut;
    EXPECT_TRUE(reply.empty());
  }
}

// Each case gets a fresh decoder, because the decoder remembers what it has answered. The last
// case relies on that memory: two equal requests for option 24 in one Feed draw a single refusal.
TEST(TelnetStream, NegotiationIsAnsweredOnceAndOnlyTheOptionsWeSpeakAreTaken) {
  struct Case {
    Bytes in;
    Bytes reply;
  };
  const std::vector<Case> cases = {
      {{kIac, kDo, kBinary}, {kIac, kWill, kBinary}},
      {{kIac, kWill, kSuppressGoAhead}, {kIac, kDo, kSuppressGoAhead}},
      {{kIac, kWill, 1}, {kIac, kDont, 1}},  // echo: no
      {{kIac, kDo, 24}, {kIac, kWont, 24}},  // terminal type: no
      {{kIac, kDo, 24, kIac, kDo, 24}, {kIac, kWont, 24}},
  };
  for (const Case& c : cases) {
    TTelnetDecoder decoder;
    Bytes data, reply;
    decoder.Feed(c.in, data, reply);
    EXPECT_EQ(reply, c.reply);
    EXPECT_TRUE(data.empty());
  }
}

TEST(TelnetStream, TheServersAgreementToOurRequestIsNotAnsweredAgain) {
  TTelnetDecoder decoder;
  // Records that our side already sent WILL, so the DO that follows counts as agreement and not as
  // a new request that needs a reply.
  decoder.Requested(kWill, kComPortOption);
  Bytes data, reply;
  decoder.Feed(Bytes{kIac, kDo, kComPortOption}, data, reply);
  EXPECT_TRUE(decoder.ComPortAccepted());
  EXPECT_TRUE(reply.empty());
  // This decoder made no request first; a DONT for the option is noted as a refusal all the same.
  TTelnetDecoder refusing;
  refusing.Feed(Bytes{kIac, kDont, kComPortOption}, data, reply);
  EXPECT_TRUE(refusing.ComPortRefused());
}

TEST(TelnetStream, ComPortRepliesAreCollectedAndNotificationsStayOutOfTheData) {
  TTelnetDecoder decoder;
  // SET-BAUDRATE answer 9600 (0x00002580) with an escaped 0xFF in a notification after it.
  const Bytes wire{0x41, kIac, kSb, kComPortOption, 101, 0x00, 0x00, 0x25, 0x80, kIac, kSe,
                   kIac, kSb, kComPortOption, 107, 0xFF, 0xFF, kIac, kSe, 0x42};
  Bytes data, reply;
  // Feeding single bytes puts a Feed boundary inside every command, sub-negotiation and escaped
  // pair. The stored replies begin at the command byte: the framing and the option number are
  // gone, and the doubled 0xFF is one byte again.
  for (const std::uint8_t byte : wire) decoder.Feed(Bytes{byte}, data, reply);
  EXPECT_EQ(data, (Bytes{0x41, 0x42}));
  ASSERT_EQ(decoder.ComPortReplies().size(), 2u);
  EXPECT_EQ(decoder.ComPortReplies()[0], (Bytes{101, 0x00, 0x00, 0x25, 0x80}));
  EXPECT_EQ(decoder.ComPortReplies()[1], (Bytes{107, 0xFF}));
}

// Two bytes are needed to decide. IAC IAC is an escaped data byte, and a lone IAC could still
// become either, so both give false.
TEST(TelnetStream, AGreetingIsRecognisedAndRawBytesAreNot) {
  EXPECT_TRUE(StartsTelnetNegotiation(Bytes{kIac, kWill, 1}));
  EXPECT_TRUE(StartsTelnetNegotiation(Bytes{kIac, kSb}));
  EXPECT_FALSE(StartsTelnetNegotiation(Bytes{kIac, kIac}));
  EXPECT_FALSE(StartsTelnetNegotiation(Bytes{0x41, kIac}));
  EXPECT_FALSE(StartsTelnetNegotiation(Bytes{kIac}));
}

}  // namespace
}  // namespace banvero
