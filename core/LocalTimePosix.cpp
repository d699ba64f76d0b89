#include "core/LocalTime.h"

namespace banvero {

bool LocalCalendar(std::time_t moment, std::tm& out) { return ::localtime_r(&moment, &out) != nullptr; }

}  // namespace banvero
