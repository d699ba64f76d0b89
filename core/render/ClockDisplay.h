#pragma once
// The texts of the clock, date and temperature displays, in the board's code
// page, from a wall-clock time that advances with the frames.
#include <ctime>
#include <string>

namespace banvero::render {

// A wall-clock time as the board's clock holds it (no time zone).
struct TClockTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The computer's clock at `moment`, in local time.
TClockTime LocalClock(std::time_t moment);
// `seconds` after `start`, with the calendar carried over.
TClockTime ClockAfter(const TClockTime& start, long long seconds);

// "HH:MM"; the colon is a blank in the second half of each second.
std::string TimeText(const TClockTime& time, bool colonLit);
// "DD.MM.YY", or "DD.MM.YYYY" when the line holds at least 10 symbols.
std::string DateText(const TClockTime& time, int symbolsPerLine);
// "+21°C", "-5°C", "0°C" in IBM 866 (0xF8 is the degree sign).
std::string TemperatureText(int degrees);

}  // namespace banvero::render
