// The judging of a board's answer after a ModBus transfer, on arbitrary
// answers. Input: the board's address, a byte choosing the last block's
// padded length, then the answer. Checks that an answer is never both the
// final answer and a refusal; that what is taken as either is that frame
// after leading zero bytes; and that the frames a board sends are judged as
// what they are, behind any run of zero bytes and before any trailing bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "device/protocols/ModBusFraming.h"

namespace {

using namespace banvero;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::span<const std::uint8_t> AfterZeros(std::span<const std::uint8_t> answer) {
  std::size_t start = 0;
  while (start < answer.size() && answer[start] == 0x00) ++start;
  return answer.subspan(start);
}

template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& frame) {
  return bytes.size() >= N && std::equal(frame.begin(), frame.end(), bytes.begin());
}

// `frame` behind `zeros` zero bytes and followed by `tail`.
template <std::size_t N>
std::vector<std::uint8_t> Framed(std::size_t zeros, const std::array<std::uint8_t, N>& frame,
                                 std::span<const std::uint8_t> tail) {
  std::vector<std::uint8_t> bytes(zeros, 0x00);
  bytes.insert(bytes.end(), frame.begin(), frame.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int address = data[0];
  const int padded = 4 + 2 * (data[1] % 114);  // 4..230, even
  const std::span<const std::uint8_t> answer(data + 2, size - 2);

  const bool final = IsModBusFinalAnswer(answer, address, padded);
  int function = -2, exception = -2;
  const bool refusal = IsModBusRefusal(answer, address, function, exception);
  Check(!(final && refusal));
  if (final) Check(StartsWith(AfterZeros(answer), ModBusFinalAnswer(address, padded)));
  if (refusal) {
    Check(function >= 0 && function < 0x80 && exception >= -1 && exception <= 0xFF);
    if (exception >= 0) Check(StartsWith(AfterZeros(answer), ModBusExceptionAnswer(address, function, exception)));
  }

  // The frames a board sends, behind zero bytes and before the rest of the input.
  // Address 0 is the broadcast, which gets no answer (its leading byte is a zero).
  if (address == 0) return 0;
  const std::size_t zeros = data[1] % 8;
  const auto good = Framed(zeros, ModBusFinalAnswer(address, padded), answer);
  Check(IsModBusFinalAnswer(good, address, padded));
  Check(!IsModBusFinalAnswer(good, address, padded == 230 ? 4 : padded + 2));
  int f = -2, e = -2;
  Check(!IsModBusRefusal(good, address, f, e));
  // One byte of the final answer changed: no longer it.
  if (!answer.empty()) {
    auto damaged = good;
    const std::size_t at = zeros + answer[0] % 8;
    const auto flip = static_cast<std::uint8_t>(answer.size() > 1 && answer[1] != 0 ? answer[1] : 1);
    damaged[at] ^= flip;
    if (!(at == zeros && damaged[at] == 0x00)) Check(!IsModBusFinalAnswer(damaged, address, padded));
  }
  const int refused = data[1] & 0x7F;
  const int code = answer.empty() ? 2 : answer[0];
  const auto no = Framed(zeros, ModBusExceptionAnswer(address, refused, code), answer);
  Check(IsModBusRefusal(no, address, f, e) && f == refused && e == code);
  Check(!IsModBusFinalAnswer(no, address, padded));
  // A refusal cut short still names the function, without a code.
  const std::vector<std::uint8_t> cut(no.begin(), no.begin() + static_cast<long>(zeros) + 2);
  Check(IsModBusRefusal(cut, address, f, e) && f == refused && e == -1);
  return 0;
}
