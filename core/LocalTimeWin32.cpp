/*
 * Calendar conversions on the Windows C runtime, whose _s calls take the result first and return
 * zero on success.
 */
#include "core/LocalTime.h"

namespace banvero {

bool LocalCalendar(std::time_t moment, std::tm& out) { return ::localtime_s(&out, &moment) == 0; }

bool UtcCalendar(std::time_t moment, std::tm& out) { return ::gmtime_s(&out, &moment) == 0; }

std::time_t UtcMoment(std::tm& parts) { return ::_mkgmtime(&parts); }

}  // namespace banvero
