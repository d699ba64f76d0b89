#pragma once
// The stamp of a stored file: local date and time as days since
// 30 December 1899, the fraction being the time of day.
#include <ctime>
#include <optional>
#include <string>

namespace banvero {

// The current local time (with milliseconds) as a stamp.
double NowStamp();
// A file's last modification as a stamp; nothing when it cannot be read.
std::optional<double> FileStamp(const std::string& path);
// A local calendar time as a stamp.
double StampFromLocalTime(const std::tm& local, int milliseconds = 0);

// The calendar time of a stamp; nothing for values no calendar date has
// (not a number, before year 1 or after year 9999).
std::optional<std::tm> StampToLocalTime(double stamp);

// The stamp as the system's date and time ("%x %X" of the current locale,
// or "%x %H:%M" without the seconds); a stamp without a date shows the
// current date and time instead.
std::string StampText(double stamp, bool seconds = true);
// "YYYY-MM-DD HH:MM:SS", empty for a stamp without a date.
std::string StampIsoText(double stamp);

}  // namespace banvero
