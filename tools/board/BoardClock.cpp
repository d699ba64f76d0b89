/*
 * Keeps a calendar time as a base plus the steady time passed since an anchor, so later changes to
 * the host's clock do not move it. Local time is stored as if it were UTC, and Text reads it back
 * the same way, which keeps time zones and daylight saving out of the arithmetic.
 */
#include "BoardClock.h"

#include <cstdio>

namespace banvero::board {

int FromBcd(std::uint8_t byte) {
  const int high = byte >> 4;
  const int low = byte & 0x0F;
  return high > 9 || low > 9 ? -1 : high * 10 + low;
}

TBoardClock::TBoardClock() : anchor_(TLineClock::now()) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  base_ = ::timegm(&local);
}

bool TBoardClock::Set(const std::uint8_t* fields, TTime at) {
  int value[7];
  for (int i = 0; i < 7; ++i) {
    value[i] = FromBcd(fields[i]);
    if (value[i] < 0) return false;
  }
  const int second = value[0], minute = value[1], hour = value[2], weekday = value[3], day = value[4],
            month = value[5], year = value[6];
  if (second > 59 || minute > 59 || hour > 23 || weekday < 1 || weekday > 7 || day < 1 || day > 31 || month < 1 ||
      month > 12)
    return false;
  std::tm set{};
  set.tm_sec = second;
  set.tm_min = minute;
  set.tm_hour = hour;
  set.tm_mday = day;
  set.tm_mon = month - 1;
  // tm_year counts from 1900, so year 25 becomes 125, that is 2025.
  set.tm_year = 100 + year;
  // Day 31 passes for every month; timegm turns 31 April into 1 May.
  base_ = ::timegm(&set);
  anchor_ = at;
  return true;
}

std::string TBoardClock::Text(TTime at) const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(at - anchor_).count();
  // A time before the anchor shows the base itself.
  const std::time_t now = base_ + static_cast<std::time_t>(elapsed > 0 ? elapsed : 0);
  std::tm shown{};
  ::gmtime_r(&now, &shown);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", shown.tm_year + 1900, shown.tm_mon + 1,
                shown.tm_mday, shown.tm_hour, shown.tm_min, shown.tm_sec);
  return text;
}

}  // namespace banvero::board
