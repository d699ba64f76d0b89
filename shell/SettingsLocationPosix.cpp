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

bool UserMayWriteBeside(const std::string& folder, const std::string& file) {
  struct stat info {};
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

std::string SettingsFilePath(const std::string& programFolder) {
  const std::string folder = WithSlash(programFolder);
  const std::string beside = folder + kSettingsFileName;
  if (!folder.empty() && UserMayWriteBeside(folder, beside)) return beside;
  const std::string config = ConfigFolder();
  if (config.empty()) return beside;
  MakeFolders(config);
  return config + kSettingsFileName;
}

}  // namespace banvero
