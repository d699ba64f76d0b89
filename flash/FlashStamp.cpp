/*
 * Converts between calendar time and the stamps kept with stored files, and formats stamps as
 * text. The current time and file times both pass through StampAt, which takes the local calendar
 * and the milliseconds and hands them to StampFromLocalTime. The way back is StampToLocalTime,
 * shared by both text functions; it rejects values without a date before any conversion to
 * integers.
 */
#include "flash/FlashStamp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/LocalTime.h"

namespace banvero {

namespace {

constexpr double kMinStamp = -693593.0;  // 1 January 0001
constexpr double kMaxStamp = 2958466.0;  // end of 31 December 9999
constexpr long kMillisPerDay = 86400000L;

// Days from 1 January 1970 of a proleptic Gregorian date.
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day comes last and one formula gives the month
  // starts. 1 January 1970 becomes day 306 of year 1969: era 4, doe 135080, and 584388 + 135080 -
  // 719468 = 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365: for doe 135080, (135080 - 92 + 3 - 0) / 365
  // gives year 369 of the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

constexpr long kDaysTo1970 = 25569;  // 30 December 1899 to 1 January 1970

}  // namespace

// 06:00 on 29 December 1899 is day -1 with time 0.25 and gives -1.25, not -0.75. StampToLocalTime
// undoes this by truncating toward zero and taking the fraction without its sign.
double StampFromLocalTime(const std::tm& local, int milliseconds) {
  const long days = DaysFromCivil(local.tm_year + 1900L, static_cast<unsigned>(local.tm_mon + 1),
                                  static_cast<unsigned>(local.tm_mday)) + kDaysTo1970;
  const double time = (local.tm_hour * 3600000.0 + local.tm_min * 60000.0 + local.tm_sec * 1000.0 + milliseconds) /
                      static_cast<double>(kMillisPerDay);
  // Before the epoch the fraction still counts forward from midnight.
  return days >= 0 ? days + time : days - time;
}

namespace {

double StampAt(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Before 1970 the remainder can be negative; it is raised to 0 so that no negative milliseconds
  // reach the stamp.
  const auto millis = std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  LocalCalendar(seconds, local);
  return StampFromLocalTime(local, static_cast<int>(millis));
}

}  // namespace

double NowStamp() { return StampAt(std::chrono::system_clock::now()); }

std::optional<double> FileStamp(const std::string& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return StampAt(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written)));
}

std::optional<std::tm> StampToLocalTime(double stamp) {
  if (!std::isfinite(stamp) || stamp < kMinStamp || stamp >= kMaxStamp) return std::nullopt;
  const double whole = std::trunc(stamp);
  long millis = std::lround(std::fabs(stamp - whole) * kMillisPerDay);
  // A fraction within half a millisecond of midnight rounds to 86400000, which would read as
  // 24:00:00.
  if (millis >= kMillisPerDay) millis = kMillisPerDay - 1;
  long y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(static_cast<long>(whole) - kDaysTo1970, y, m, d);
  std::tm out{};
  out.tm_year = static_cast<int>(y - 1900);
  out.tm_mon = static_cast<int>(m) - 1;
  out.tm_mday = static_cast<int>(d);
  out.tm_hour = static_cast<int>(millis / 3600000);
  out.tm_min = static_cast<int>(millis / 60000 % 60);
  out.tm_sec = static_cast<int>(millis / 1000 % 60);
  // Remainders keep their sign, so -6 to 6 plus 11 stays positive: day 0 gives 4, Thursday, and
  // day -1 gives 10 % 7 = 3, Wednesday.
  out.tm_wday = static_cast<int>(((static_cast<long>(whole) - kDaysTo1970) % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  return out;
}

std::string StampText(double stamp, bool seconds) {
  std::optional<std::tm> local = StampToLocalTime(stamp);
  if (!local) local = StampToLocalTime(NowStamp());
  char text[128];
  if (!local || std::strftime(text, sizeof text, seconds ? "%x %X" : "%x %H:%M", &*local) == 0) return {};
  return text;
}

std::string StampIsoText(double stamp) {
  const std::optional<std::tm> local = StampToLocalTime(stamp);
  if (!local) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local->tm_year + 1900, local->tm_mon + 1,
                local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
  return text;
}

}  // namespace banvero
