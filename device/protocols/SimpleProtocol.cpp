// The simple protocol: a three-byte handshake, then the raw command stream or
// the eight clock bytes.
#include <algorithm>
#include <array>

#include "device/protocols/BoardTime.h"
#include "device/protocols/Exchanges.h"
#include "device/protocols/HookLink.h"
#include "device/protocols/ProtocolPauses.h"
#include "device/protocols/ProtocolRules.h"
#include "device/protocols/StreamSupport.h"

namespace banvero {

namespace {

// Sends the handshake and, where the library's boards answer, checks the answer.
// Programming wants exactly the three bytes; the clock accepts more after them.
bool Handshake(const THookLink& link, int library, int address, std::uint8_t request, bool exactAnswer) {
  const std::array<std::uint8_t, 3> hello{kHandshakeLead, HandshakeAddressByte(address), request};
  if (!link.Send(hello, "handshake")) return false;
  WaitMilliseconds(kPauseAfterHandshake);
  if (!ReadsHandshakeAnswer(library)) {
    WaitMilliseconds(kPauseInsteadOfAnswer);
    return true;
  }
  const std::span<const std::uint8_t> answer = link.Answer("handshake answer");
  const std::array<std::uint8_t, 3> expected{kHandshakeLead, HandshakeAddressByte(address), kAnswerReady};
  if (exactAnswer ? answer.size() != 3 : answer.size() < 3) return false;
  return std::equal(expected.begin(), expected.end(), answer.begin());
}

}  // namespace

int ProgramSimple(const TProgramRequest& request) {
  const THookLink link(request.hooks);
  if (!link.Usable()) return 1;
  if (!Handshake(link, request.library, request.address, kRequestProgram, true)) return 1;
  TByteStream stream;
  if (!EncodeRequestStream(request, stream)) return 1;
  WaitMilliseconds(kPauseBeforeStream);
  return link.SendStreamPart(stream, 0, stream.size(), "stream") ? 0 : 1;
}

int SetClockSimple(const TClockRequest& request) {
  const THookLink link(request.hooks);
  if (!link.Usable()) return 1;
  if (!Handshake(link, request.library, request.address, kRequestClock, false)) return 1;
  const TBoardTimeFields fields = BoardTimeFields(CurrentLocalTime());
  std::array<std::uint8_t, 8> frame{};
  std::copy(fields.begin(), fields.end(), frame.begin());
  return link.Send(frame, "clock") ? 0 : 1;
}

}  // namespace banvero
