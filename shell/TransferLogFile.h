#pragma once
// What the transfer log needs from the platform: appending one whole line while other processes append theirs, and converting
// calendar times to and from UTC.
#include <ctime>
#include <string>

namespace banvero {

// Appends `line` to the file at `path` (created for this user only), whole,
// even while other processes append to it.
bool AppendLogLine(const std::string& path, const std::string& line, std::string& error);

// Seconds east of UTC of local time at `when`.
long UtcOffsetSeconds(std::time_t when);

}  // namespace banvero
