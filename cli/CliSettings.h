#pragma once
// The settings file a command reads its port settings from.
#include <string>

namespace banvero::cli {

// `ini` (from --ini; it must exist) or, when empty, the editor's settings
// file. A file the settings store would refuse stops the command with a
// message instead of silently running on defaults. Returns kExitDone or the
// exit code already reported.
int CheckCliSettingsFile(const std::string& ini);

// The file the command's settings store opens.
std::string CliSettingsFile(const std::string& ini);

}  // namespace banvero::cli
