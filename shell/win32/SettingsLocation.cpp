// Where the program and its settings file live, on Windows: "Banvero.ini"
// beside the program when this user may write it there (a portable folder, an
// install the user owns), else in the user's roaming application data.
#include "shell/SettingsLocation.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "shell/win32/WideText.h"

namespace banvero {

namespace {

constexpr const wchar_t* kUserFolderName = L"Banvero";

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

// An existing file must be a writable regular file; for a missing one the
// folder must take a new file (tried with one that deletes itself).
bool UserMayWriteBeside(const std::wstring& folder, const std::wstring& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return false;
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
  }
  const std::wstring probe = folder + L"Banvero.ini.probe-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

// "<roaming application data>\Banvero\", created when missing; empty when unknown.
std::wstring UserSettingsFolder() {
  wchar_t appData[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData))) {
    return {};
  }
  const std::wstring folder = WithBackslash(appData) + kUserFolderName;
  ::CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L'\\';
}

}  // namespace

std::string ProgramFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return "";
    if (length < buffer.size()) {
      const std::wstring exe(buffer.data(), length);
      const std::size_t slash = exe.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::string() : Utf8FromWide(exe.substr(0, slash + 1));
    }
    if (buffer.size() >= 32768) return "";
    buffer.resize(buffer.size() * 2);
  }
}

std::string SettingsFilePath(const std::string& programFolder) {
  const std::wstring folder = WithBackslash(WideFromUtf8(programFolder));
  const std::wstring beside = folder + WideFromUtf8(kSettingsFileName);
  if (!folder.empty() && UserMayWriteBeside(folder, beside)) return Utf8FromWide(beside);
  const std::wstring user = UserSettingsFolder();
  if (user.empty()) return Utf8FromWide(beside);
  return Utf8FromWide(user + WideFromUtf8(kSettingsFileName));
}

}  // namespace banvero
