#pragma once
// Where the program and its settings file live.
#include <string>
#include <vector>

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
//
// Root may write anywhere, so for root the program folder of an installed
// package (under /usr/, or where this build installs the program) never
// holds the file: root's settings go to root's configuration folder like
// anyone's, and nothing is left behind in a package's folder. A portable copy
// root keeps elsewhere still has its settings beside it.
std::string SettingsFilePath(const std::string& programFolder);

// The same rule with who asks and the installed folders spelt out.
std::string SettingsFilePath(const std::string& programFolder, bool asRoot,
                             const std::vector<std::string>& installedFolders);

// Folders of installed packages: "/usr/" and this build's install folder.
std::vector<std::string> InstalledProgramFolders();

}  // namespace banvero
