#pragma once
// The calendar fields of a moment in the local time zone, thread-safe on
// every platform the suite is built for.
#include <ctime>

namespace banvero {

// False when the moment cannot be expressed (out of the C library's range).
bool LocalCalendar(std::time_t moment, std::tm& out);

// The same in UTC, and back: calendar arithmetic without daylight-saving steps.
bool UtcCalendar(std::time_t moment, std::tm& out);
std::time_t UtcMoment(std::tm& parts);

}  // namespace banvero
