#pragma once
// Where the program and its settings file live.
#include <string>

namespace banvero {

inline constexpr const char* kSettingsFileName = "Banvero.ini";

// Folder of the running executable (from /proc/self/exe) with a trailing '/';
// empty when the platform does not tell.
std::string ProgramFolder();

// "Banvero.ini" in the program folder when this user may write that file
// there: it exists as a regular file (not a link) the user can write, or it is
// missing and the folder is writable (portable use, the build tree). Otherwise
// the user's configuration folder, created (mode 0700) when missing so that
// the first write succeeds. Wherever it is, a file that another user owns or
// may write is refused by the settings store (SettingsFileProblem).
std::string SettingsFilePath(const std::string& programFolder);

}  // namespace banvero
