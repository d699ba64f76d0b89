/*
 * Converts between list positions and bit rates and works out how long one character occupies the
 * line.
 */
#include "device/lines/ComPortTypes.h"

#include <array>

namespace banvero {

namespace {
// Indexed by TComPortBaudRate, so the order must match that enumeration.
constexpr std::array<int, kBaudRateCount> kRates = {110,   300,   600,   1200,   2400,   4800,   9600,
                                                    19200, 38400, 56000, 57600, 115200, 128000, 256000};
}

bool IsBaudRatePosition(int position) { return position >= 0 && position < kBaudRateCount; }

int BaudRateValue(TComPortBaudRate rate) {
  return IsBaudRatePosition(rate) ? kRates[static_cast<std::size_t>(rate)] : 9600;
}

// Leaves rate untouched when the value is not in the list.
bool BaudRateFromValue(int bitsPerSecond, TComPortBaudRate& rate) {
  for (int i = 0; i < kBaudRateCount; ++i) {
    if (kRates[static_cast<std::size_t>(i)] == bitsPerSecond) {
      rate = static_cast<TComPortBaudRate>(i);
      return true;
    }
  }
  return false;
}

long CharacterMicroseconds(const TLineSettings& settings) {
  const int dataBits = 5 + static_cast<int>(settings.dataBits);
  const int parityBits = settings.parity == ptNone ? 0 : 1;
  // Twice the bit count, so one and a half stop bits stay exact.
  const int stopHalves = settings.stopBits == sb1Bits ? 2 : settings.stopBits == sb1HalfBits ? 3 : 4;
  const long halfBits = 2L * (1 + dataBits + parityBits) + stopHalves;
  const long rate = settings.bitsPerSecond > 0 ? settings.bitsPerSecond : 9600;
  // Adding half the divisor rounds to the nearest microsecond. With 8 data bits, no parity and 1
  // stop bit at 9600, halfBits is 20 and the result is 1042.
  return (halfBits * 1000000L + rate) / (2 * rate);
}

}  // namespace banvero
