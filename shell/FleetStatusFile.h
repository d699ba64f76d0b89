#pragma once
// The fleet's status file in the user's state folder: each board's last check
// (what it held, what differed) and any override in force. Replaced whole and
// atomically, so a reader sees the old file or the new one.
#include <string>

#include "shell/FleetStatus.h"

namespace banvero {

// $XDG_STATE_HOME/banvero/fleet-status.json; empty when there is no home.
std::string FleetStatusPath();

// A missing file is an empty status. False with a reason when the file is
// no regular file of ours, too large or no status file.
bool ReadFleetStatusFile(const std::string& path, TFleetStatusFile& status, std::string& error);

bool WriteFleetStatusFile(const std::string& path, const TFleetStatusFile& status, std::string& error);

}  // namespace banvero
