// Reading a board's program: the request, the status byte, then the stream
// parsed while it arrives, a new buffer every 250 ms plus the answer delay.
#include <array>
#include <chrono>

#include "core/DeviceLibrary.h"
#include "device/lines/ComPortTypes.h"

#include "device/protocols/Exchanges.h"
#include "device/protocols/HookLink.h"
#include "device/protocols/ProtocolRules.h"
#include "device/protocols/ReadParser.h"

namespace banvero {

namespace {
constexpr int kAfterRequest = 60;
constexpr int kBetweenBuffers = 250;
constexpr std::size_t kStreamStart = 3;
constexpr auto kReadSlack = std::chrono::seconds(10);
}  // namespace

int ReadBoard(const TReadRequest& request) {
  const THookLink link(request.hooks);
  if (!CanReadDevice(request.library) || !link.Usable()) return 1;
  const std::array<std::uint8_t, 3> ask{kHandshakeLead, HandshakeAddressByte(request.address), kRequestRead};
  if (!link.Send(ask, "read request")) return 1;
  WaitMilliseconds(kAfterRequest);
  const std::span<const std::uint8_t> answer = link.Answer("read answer");
  if (answer.size() < 3 || answer[0] != kHandshakeLead || answer[1] != HandshakeAddressByte(request.address)) return 1;
  // "%" is the board's whole answer when it holds nothing, with or without a byte after it.
  if (answer[2] == kAnswerEmpty) return kResultNoProgram;
  if (answer.size() < 4 || answer[2] != kAnswerReady) return 1;

  TReadParserSetup setup;
  setup.library = request.library;
  setup.symbolsPerLine = request.symbolsPerLine;
  setup.deviceByte = request.deviceByte;
  setup.addCommand = request.addCommand;
  setup.progress = [&link](int counter) { link.Progress(counter); };
  // However slowly a board trickles, a read ends once the largest program
  // could have come twice over at the library's rate.
  TLineSettings line;
  line.bitsPerSecond = LibraryBaudRate(request.library);
  const auto deadline = std::chrono::steady_clock::now() + kReadSlack +
                        2 * std::chrono::microseconds(CharacterMicroseconds(line)) * static_cast<long>(kMaxReadStreamBytes);
  setup.refill = [&link, deadline]() -> std::span<const std::uint8_t> {
    if (std::chrono::steady_clock::now() >= deadline) return {};
    WaitMilliseconds(kBetweenBuffers);
    return link.Answer("read stream");
  };
  return TReadParser(std::move(setup)).Run(answer, kStreamStart);
}

}  // namespace banvero
