#pragma once
// How the editor shares a line with the user's other programs: the line locks
// of the runtime folder, its own name in them, and a minute's wait for a line
// in use, told as a status text.
#include <functional>
#include <string>

#include "device/lines/LineSharing.h"

namespace banvero {

// `show` gets the status text ("Waiting for LINE: in use by HOLDER") about
// every 100 ms of a wait, on the thread that waits.
TLineSharing EditorLineSharing(std::function<void(const std::string& text)> show);

}  // namespace banvero
