/*
 * Calendar conversions on the POSIX calls that fill the caller's tm; timegm also normalizes the
 * fields it is given.
 */
#include "core/LocalTime.h"

namespace banvero {

bool LocalCalendar(std::time_t moment, std::tm& out) { return ::localtime_r(&moment, &out) != nullptr; }

bool UtcCalendar(std::time_t moment, std::tm& out) { return ::gmtime_r(&moment, &out) != nullptr; }

std::time_t UtcMoment(std::tm& parts) { return ::timegm(&parts); }

}  // namespace banvero
