/*
 * Converts between the board's plain clock fields and the C library's calendar, and formats the
 * fields as display text. A start time is taken once from the computer, ClockAfter moves it on by
 * elapsed seconds, and the text functions turn the result into bytes for the painter.
 */
#include "ClockDisplay.h"

#include <cstdio>

#include "core/LocalTime.h"

namespace banvero::render {

TClockTime LocalClock(std::time_t moment) {
  std::tm parts{};
  LocalCalendar(moment, parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

TClockTime ClockAfter(const TClockTime& start, long long seconds) {
  // The calendar arithmetic of UTC has no daylight-saving steps, so a board
  // clock time plus seconds is exact whatever the local zone is.
  std::tm parts{};
  parts.tm_year = start.year - 1900;
  parts.tm_mon = start.month - 1;
  parts.tm_mday = start.day;
  parts.tm_hour = start.hour;
  parts.tm_min = start.minute;
  parts.tm_sec = start.second;
  const std::time_t moment = UtcMoment(parts) + static_cast<std::time_t>(seconds);
  std::tm out{};
  UtcCalendar(moment, out);
  return {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec};
}

std::string TimeText(const TClockTime& time, bool colonLit) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%c%02d", time.hour % 100, colonLit ? ':' : ' ', time.minute % 100);
  return text;
}

std::string DateText(const TClockTime& time, int symbolsPerLine) {
  char text[32];
  // The long form is exactly 10 characters, the short one 8.
  if (symbolsPerLine >= 10)
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", time.day % 100, time.month % 100, time.year % 10000);
  else
    std::snprintf(text, sizeof text, "%02d.%02d.%02d", time.day % 100, time.month % 100, time.year % 100);
  return text;
}

std::string TemperatureText(int degrees) {
  char text[16];
  // The literal is split because a hex escape takes in every hex digit after it, and C is one.
  std::snprintf(text, sizeof text, degrees > 0 ? "+%d\xF8" "C" : "%d\xF8" "C", degrees);
  return text;
}

}  // namespace banvero::render
