#include "core/LocalTime.h"

namespace banvero {

bool LocalCalendar(std::time_t moment, std::tm& out) { return ::localtime_s(&out, &moment) == 0; }

}  // namespace banvero
