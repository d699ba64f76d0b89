/*
 * Finds the program's folder and decides where its settings file goes. The place beside the
 * program is tried first; when it does not qualify, the path falls back to the user's
 * configuration folder, which is created on the way. Folder strings carry a trailing slash
 * throughout, so file names can simply be appended.
 */
#include "shell/SettingsLocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace banvero {

namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  // Without an absolute HOME, the account database supplies the folder.
  const passwd* entry = ::getpwuid(::getuid());
  return (entry != nullptr && entry->pw_dir != nullptr) ? entry->pw_dir : "";
}

// The user's configuration folder; a relative XDG_CONFIG_HOME is ignored as the XDG rules say.
std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return WithSlash(config);
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : WithSlash(home) + ".config/";
}

// Creates each level in turn, and needs the trailing slash to reach the last one:
// "/home/u/.config/" makes "/home", "/home/u" and "/home/u/.config". The search starts at 1 to
// skip the root. Results are ignored because mkdir simply fails on levels that exist.
void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  }
}

}  // namespace

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return "";
  // readlink writes no terminating zero, so the returned length must bound the string.
  const std::string exe(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string SettingsFilePath(const std::string& programFolder) {
  const std::string folder = WithSlash(programFolder);
  const std::string beside = folder + kSettingsFileName;
  if (!folder.empty()) {
    struct stat info {};
    const bool present = ::stat(beside.c_str(), &info) == 0;
    if (present && S_ISREG(info.st_mode)) return beside;
    // A missing file may be created here if the folder is writable. Something else under that
    // name, such as a directory, leads to the configuration folder instead.
    if (!present && ::access(folder.c_str(), W_OK) == 0) return beside;
  }
  const std::string config = ConfigFolder();
  if (config.empty()) return beside;
  const std::string own = config + "banvero/";
  MakeFolders(own);
  return own + kSettingsFileName;
}

}  // namespace banvero
