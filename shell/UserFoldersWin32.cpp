// The per-user folders on Windows: settings and lists in the roaming
// application-data folder, state such as the transfer log in the local one.
// The instance lock and the hand-over use named kernel objects there, so no
// runtime folder is needed.
#include <cstdlib>
#include <filesystem>

#include "shell/UserFolders.h"

namespace banvero {

namespace {

std::string FolderIn(const char* variable) {
  const char* base = std::getenv(variable);
  if (base == nullptr || *base == '\0') return {};
  return std::string(base) + "\\Banvero\\";
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("USERPROFILE");
  return home != nullptr && *home != '\0' ? std::string(home) + "\\" : std::string();
}

std::string ConfigFolder() { return FolderIn("APPDATA"); }

std::string StateFolder() { return FolderIn("LOCALAPPDATA"); }

// The mutex and the mailslot are named objects of the session: no folder.
std::string RuntimeFolder() { return {}; }

// The per-user folders of Windows are guarded by their access lists.
std::string OwnFolderProblem(const std::string&) { return {}; }

void MakeFolders(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
}

}  // namespace banvero
