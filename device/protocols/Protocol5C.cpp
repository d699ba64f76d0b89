// Protocol-5C: one frame with a length field and a 16-bit byte sum, high byte first.
#include <array>

#include "device/protocols/BoardTime.h"
#include "device/protocols/Exchanges.h"
#include "device/protocols/HookLink.h"
#include "device/protocols/StreamSupport.h"
#include "core/Checksum.h"

namespace banvero {

namespace {
constexpr std::uint8_t kFrameKind = 0x01;
constexpr std::uint8_t kClockFlag = 0x80;
// The length field holds the stream plus four bytes in 16 bits.
constexpr std::size_t kLargestStream = 0xFFFF - 4;

std::array<std::uint8_t, 2> SumBytes(std::uint32_t sum) {
  return {static_cast<std::uint8_t>((sum >> 8) & 0xFF), static_cast<std::uint8_t>(sum & 0xFF)};
}
}  // namespace

int Program5C(const TProgramRequest& request) {
  const THookLink link(request.hooks);
  if (!link.Usable()) return 1;
  TByteStream stream;
  if (!EncodeRequestStream(request, stream)) return 1;
  // A longer stream would wrap the length field and the board would take garbage for a program.
  if (stream.size() > kLargestStream) return 2;
  const std::size_t length = stream.size() + 4;
  const std::array<std::uint8_t, 5> header{static_cast<std::uint8_t>(request.address),
                                           static_cast<std::uint8_t>((length >> 8) & 0xFF),
                                           static_cast<std::uint8_t>(length & 0xFF), kFrameKind,
                                           static_cast<std::uint8_t>(request.service & 0x7F)};
  if (!link.Send(header, "frame header")) return 1;
  std::uint32_t sum = Checksum(kChecksumByteSum, 0, header.data(), header.size());
  sum = Checksum(kChecksumByteSum, sum, stream.data(), stream.size());
  if (!link.SendStreamPart(stream, 0, stream.size(), "stream")) return 1;
  return link.Send(SumBytes(sum), "sum") ? 0 : 1;
}

int SetClock5C(const TClockRequest& request) {
  const THookLink link(request.hooks);
  if (!link.Usable()) return 1;
  const TBoardTimeFields time = BoardTimeFields(CurrentLocalTime());
  std::array<std::uint8_t, 15> frame{static_cast<std::uint8_t>(request.address), 0x00, 0x0C, kFrameKind,
                                     static_cast<std::uint8_t>((request.service & 0x7F) | kClockFlag)};
  std::copy(time.begin(), time.end(), frame.begin() + 5);
  frame[12] = 0x00;
  const auto sum = SumBytes(Checksum(kChecksumByteSum, 0, frame.data(), 13));
  frame[13] = sum[0];
  frame[14] = sum[1];
  return link.Send(frame, "clock") ? 0 : 1;
}

}  // namespace banvero
