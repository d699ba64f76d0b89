#include "shell/SettingsLocation.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace banvero {

namespace {

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

bool IsRegularFile(const std::string& file) {
  const DWORD attributes = ::GetFileAttributesA(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string ProgramFolder() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return "";
    if (length < buffer.size()) {
      const std::string exe(buffer.data(), length);
      const std::size_t separator = exe.find_last_of("\\/");
      return separator == std::string::npos ? std::string() : exe.substr(0, separator + 1);
    }
    if (buffer.size() >= 32768) return "";  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

std::string SettingsFilePath(const std::string& programFolder) {
  // A Banvero.ini beside the program makes a portable installation; otherwise
  // the settings are the user's, in the roaming application data folder.
  const std::string folder = WithSeparator(programFolder);
  const std::string beside = folder + kSettingsFileName;
  if (!folder.empty() && IsRegularFile(beside)) return beside;
  const char* appData = std::getenv("APPDATA");
  if (appData == nullptr || *appData == '\0') return beside;
  const std::string config = WithSeparator(appData) + "Banvero\\";
  std::error_code ignored;
  std::filesystem::create_directories(config, ignored);  // so that the first write succeeds
  return config + kSettingsFileName;
}

}  // namespace banvero
