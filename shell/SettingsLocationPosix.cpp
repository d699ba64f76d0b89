/*
 * Decides where the settings file goes on POSIX systems and finds the program's folder. The
 * one-argument SettingsFilePath supplies the effective user and the list of installed folders to
 * the longer overload, which holds the whole rule and can therefore be called with chosen values.
 * That overload prefers the place beside the program, unless root runs from an installed folder or
 * the file could not be written there, and then turns to the configuration folder.
 */
#include "shell/SettingsLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "shell/UserFolders.h"

namespace banvero {

namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Whether `folder` lies in (or is) one of `installed`; both compared with a
// trailing '/' so that "/usr/" does not match "/usrlocal/".
bool InInstalledFolder(const std::string& folder, const std::vector<std::string>& installed) {
  for (const std::string& entry : installed) {
    const std::string prefix = WithSlash(entry);
    // An empty entry or "/" gives a prefix of at most one character, which would match every
    // absolute folder, so it is skipped.
    if (prefix.size() > 1 && folder.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

bool UserMayWriteBeside(const std::string& folder, const std::string& file) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link under the file's name counts as not regular
  // and is turned down. An existing file is judged by its own write permission, a missing one by
  // the folder's.
  if (::lstat(file.c_str(), &info) == 0) return S_ISREG(info.st_mode) && ::access(file.c_str(), W_OK) == 0;
  return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return "";
  const std::string exe(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::vector<std::string> InstalledProgramFolders() {
  std::vector<std::string> folders{"/usr/"};
#ifdef BANVERO_INSTALLED_PROGRAM_FOLDER
  folders.emplace_back(BANVERO_INSTALLED_PROGRAM_FOLDER);
#endif
  return folders;
}

std::string SettingsFilePath(const std::string& programFolder) {
  return SettingsFilePath(programFolder, ::geteuid() == 0, InstalledProgramFolders());
}

std::string SettingsFilePath(const std::string& programFolder, bool asRoot,
                             const std::vector<std::string>& installedFolders) {
  const std::string folder = WithSlash(programFolder);
  const std::string beside = folder + kSettingsFileName;
  const bool packageFolder = asRoot && InInstalledFolder(folder, installedFolders);
  if (!folder.empty() && !packageFolder && UserMayWriteBeside(folder, beside)) return beside;
  const std::string config = ConfigFolder();
  // With no configuration folder known, the path beside the program is returned even though the
  // test above turned it down, so the caller still gets a file name.
  if (config.empty()) return beside;
  MakeFolders(config);
  return config + kSettingsFileName;
}

}  // namespace banvero
