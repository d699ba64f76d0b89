#pragma once
// The status-line text of a port that could not be opened, in the interface
// language: the device as the user named it and the reason. A system's own
// wording (a name lookup, an errno text) follows in brackets, since it holds
// what the catalogue cannot know.
#include <string>

#include "device/lines/PortError.h"

namespace banvero {

std::string PortErrorStatusText(const TPortError& error);

// The status line while a transfer waits for a line another program holds
// (`holder` as its lock names it, "" when unknown).
std::string LineWaitStatusText(const std::string& line, const std::string& holder);

}  // namespace banvero
