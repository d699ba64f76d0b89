// The telnet layer of a network line on what a peer sends. Input: one byte
// choosing where the stream is cut in two (the socket delivers it in pieces),
// then the stream. Checks that the cut changes nothing, that every answer is a
// well-formed negotiation that agrees only to what we speak, that no
// negotiation is answered twice (no loops with a peer that repeats itself), and
// that data escaped on the way out comes back as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "device/lines/TelnetStream.h"

namespace {

using namespace banvero;
using namespace banvero::telnet;

void Check(bool condition) {
  if (!condition) std::abort();
}

struct TFed {
  std::vector<std::uint8_t> data, reply;
};

TFed FeedInPieces(TTelnetDecoder& decoder, std::span<const std::uint8_t> stream, std::size_t cut) {
  TFed fed;
  decoder.Feed(stream.first(cut), fed.data, fed.reply);
  decoder.Feed(stream.subspan(cut), fed.data, fed.reply);
  return fed;
}

// Answers come as IAC verb option; we offer (WILL) only binary, suppress-go-ahead
// and the COM port option, and let the peer (DO) only binary and suppress-go-ahead.
void CheckAnswers(const std::vector<std::uint8_t>& reply, int (&count)[4][256]) {
  Check(reply.size() % 3 == 0);
  for (std::size_t at = 0; at < reply.size(); at += 3) {
    const std::uint8_t verb = reply[at + 1], option = reply[at + 2];
    Check(reply[at] == kIac && verb >= kWill && verb <= kDont);
    if (verb == kWill) Check(option == kBinary || option == kSuppressGoAhead || option == kComPortOption);
    if (verb == kDo) Check(option == kBinary || option == kSuppressGoAhead);
    ++count[verb - kWill][option];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);
  const std::size_t cut = stream.empty() ? 0 : data[0] % (stream.size() + 1);

  TTelnetDecoder whole, pieces;
  TFed once;
  whole.Feed(stream, once.data, once.reply);
  const TFed cutUp = FeedInPieces(pieces, stream, cut);
  Check(once.data == cutUp.data && once.reply == cutUp.reply);
  Check(whole.ComPortAccepted() == pieces.ComPortAccepted() && whole.ComPortRefused() == pieces.ComPortRefused());
  Check(whole.ComPortReplies() == pieces.ComPortReplies());
  // Data never grows: each byte out stands for at least one byte in.
  Check(once.data.size() <= stream.size());
  Check(whole.ComPortReplies().size() <= 64);
  for (const auto& reply : whole.ComPortReplies()) Check(!reply.empty() && reply.size() < 256);

  // The peer says it all again: each request is answered once for good, so an
  // answer appears at most as often as there are requests that lead to it
  // (WONT for DO and DONT, DONT for WILL and WONT, WILL and DO for one each).
  int count[4][256] = {};
  TFed again;
  whole.Feed(stream, again.data, again.reply);
  CheckAnswers(once.reply, count);
  CheckAnswers(again.reply, count);
  for (int option = 0; option < 256; ++option) {
    Check(count[kWill - kWill][option] <= 1 && count[kDo - kWill][option] <= 1);
    Check(count[kWont - kWill][option] <= 2 && count[kDont - kWill][option] <= 2);
  }

  // The input as data of our own: escaped and read back whole, in two pieces, with no answer.
  std::vector<std::uint8_t> escaped;
  AppendTelnetEscaped(stream, escaped);
  TTelnetDecoder reader;
  const TFed back = FeedInPieces(reader, escaped, escaped.empty() ? 0 : data[0] % (escaped.size() + 1));
  Check(back.data.size() == stream.size() && std::equal(back.data.begin(), back.data.end(), stream.begin()));
  Check(back.reply.empty() && reader.ComPortReplies().empty());
  return 0;
}
