#pragma once
// Where the program and its settings file live.
#include <string>

namespace banvero {

inline constexpr const char* kSettingsFileName = "Banvero.ini";

// Folder of the running executable (from /proc/self/exe) with a trailing '/';
// empty when the platform does not tell.
std::string ProgramFolder();

// "Banvero.ini" in the program folder when the file exists there or the
// folder is writable (portable use, the build tree); otherwise
// $XDG_CONFIG_HOME/banvero/Banvero.ini (default ~/.config), whose folder is
// created (mode 0700) when missing so that the first write succeeds.
std::string SettingsFilePath(const std::string& programFolder);

}  // namespace banvero
