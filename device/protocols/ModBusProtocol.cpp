// The ModBus family: the stream cut into write-multiple-registers requests
// with CRC-16/MODBUS, and the 23-byte clock request.
#include <array>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "device/protocols/BoardTime.h"
#include "device/protocols/Exchanges.h"
#include "device/protocols/HookLink.h"
#include "device/protocols/ModBusFraming.h"
#include "device/protocols/ProtocolPauses.h"
#include "device/protocols/ProtocolRules.h"
#include "device/protocols/StreamSupport.h"
#include "core/Checksum.h"

namespace banvero {

namespace {

// The error-insertion flag (bits 24..31 of V) is added to the high CRC byte, so the board sees a bad frame.
std::uint32_t WithInsertedError(std::uint32_t crc, std::uint32_t value) { return crc + ((value >> 24) & 0xFF) * 256; }

bool SendBlock(const THookLink& link, const TProgramRequest& request, const TByteStream& stream,
               const TModBusBlock& block, std::uint8_t marker, bool later, const std::string& name) {
  const auto header = ModBusBlockHeader(request.address, request.header, marker, block.paddedLength, later);
  if (!link.Send(header, name + " header")) return false;
  std::uint32_t crc = WithInsertedError(Checksum(kChecksumModBus, 0xFFFF, header.data(), header.size()), request.header);
  crc &= 0xFFFF;
  // The board needs this pause after the header; it counts from the header's last byte.
  WaitMilliseconds(kPauseAfterModBusHeader);
  // Data, zero padding and CRC leave as one block.
  std::vector<std::uint8_t> body(stream.begin() + static_cast<long>(block.position),
                                 stream.begin() + static_cast<long>(block.position) + block.dataBytes);
  body.resize(static_cast<std::size_t>(block.paddedLength), 0x00);
  for (const std::uint8_t byte : body) crc = ChecksumStep(kChecksumModBus, crc, byte);
  body.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  body.push_back(static_cast<std::uint8_t>((crc >> 8) & 0xFF));
  link.Progress(StreamProgress(block.position + static_cast<std::size_t>(std::max(block.dataBytes, 1)) - 1, stream.size()));
  return link.Send(body, name);
}

}  // namespace

int ProgramModBus(const TProgramRequest& request) {
  const THookLink link(request.hooks);
  if (!link.Usable()) return 1;
  TByteStream stream;
  if (!EncodeRequestStream(request, stream)) return 1;
  const std::vector<TModBusBlock> blocks = CutModBusBlocks(stream);
  if (blocks.empty()) return 1;
  std::minstd_rand random(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  auto marker = static_cast<std::uint8_t>(request.header & 0xFF);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string name = "block " + std::to_string(i + 1) + " of " + std::to_string(blocks.size());
    if (!SendBlock(link, request, stream, blocks[i], marker, i > 0, name)) return 1;
    marker = NextBlockMarker(random, marker);
  }
  // A broadcast gets no answer.
  if (request.address == 0) return 0;
  const std::span<const std::uint8_t> answer = link.Answer("final answer");
  if (IsModBusFinalAnswer(answer, request.address, blocks.back().paddedLength)) return 0;
  int function = 0;
  int exception = -1;
  if (!IsModBusRefusal(answer, request.address, function, exception)) return 1;
  link.Refused(function, exception);
  return kResultRefused;
}

int SetClockModBus(const TClockRequest& request) {
  const THookLink link(request.hooks);
  if (!link.Usable()) return 1;
  const TBoardTimeFields time = BoardTimeFields(CurrentLocalTime());
  std::array<std::uint8_t, 23> frame{static_cast<std::uint8_t>(request.address),
                                     kModBusWriteRegisters,
                                     0x00,
                                     0x00,
                                     0x00,
                                     0x07,
                                     0x0E,
                                     static_cast<std::uint8_t>(request.value & 0xFF),
                                     static_cast<std::uint8_t>((request.value >> 8) & 0xFF),
                                     0x20,
                                     0x0A};
  std::copy(time.begin(), time.end(), frame.begin() + 11);
  const std::uint32_t crc = WithInsertedError(Checksum(kChecksumModBus, 0xFFFF, frame.data(), 21), request.value);
  frame[21] = static_cast<std::uint8_t>(crc & 0xFF);
  frame[22] = static_cast<std::uint8_t>((crc >> 8) & 0xFF);
  // No answer is defined for the clock request; sending it is the whole exchange.
  return link.Send(frame, "clock") ? 0 : 1;
}

}  // namespace banvero
