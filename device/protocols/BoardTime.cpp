/*
 * Turns a broken-down local time into the packed decimal fields of a board clock, and supplies the
 * current time from a replaceable source.
 */
#include "device/protocols/BoardTime.h"

#include <atomic>

#include "core/LocalTime.h"

namespace banvero {

namespace {
std::atomic<TLocalTimeSource> g_source{nullptr};

std::tm PlatformLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  LocalCalendar(now, local);
  return local;
}
}  // namespace

std::uint8_t ToBcd(int value) {
  // Negative values become 0 and larger ones keep their last two digits: 123 gives 23, packed as
  // 0x23.
  const int v = value < 0 ? 0 : value % 100;
  return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}

TBoardTimeFields BoardTimeFields(const std::tm& local) {
  // A leap second, 60, is sent as 59. tm_year counts from 1900, so 2024 is 124 and goes out as 24.
  return {ToBcd(local.tm_sec > 59 ? 59 : local.tm_sec), ToBcd(local.tm_min), ToBcd(local.tm_hour), ToBcd(local.tm_wday + 1),
          ToBcd(local.tm_mday), ToBcd(local.tm_mon + 1), ToBcd(local.tm_year % 100)};
}

void SetLocalTimeSource(TLocalTimeSource source) { g_source = source; }

std::tm CurrentLocalTime() {
  // Loaded once, so the pointer tested is the one called even if another thread changes it.
  const TLocalTimeSource source = g_source;
  return source != nullptr ? source() : PlatformLocalTime();
}

}  // namespace banvero
