// The settings store on Windows: the platform's private-profile functions on
// the settings file, so other Windows programs and the user's own editing see
// one file. Lookups and edits keep the rules the store has everywhere (see
// shell/ProfileText.h); the limits and the validity checks are the same.
//
// A new file is started as UTF-16 with a byte-order mark: the profile
// functions then keep every character. In an existing file without one they
// write the ANSI code page, so a value with characters outside it is refused
// instead of being stored changed.
#include "shell/sIni.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "shell/ProfileInteger.h"
#include "shell/ProfileText.h"
#include "shell/win32/WideText.h"

namespace banvero {

namespace {

// A value is one line, so a line break can never be a stored value.
constexpr const wchar_t* kMissing = L"\n";
// More than enough UTF-16 units for kMaxSettingsValue bytes of UTF-8.
constexpr DWORD kReadUnits = 2 * kMaxSettingsValue + 2;

enum class TFileState { Missing, Usable, TooLarge };

TFileState StateOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return TFileState::Missing;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return TFileState::TooLarge;
  const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return size > kMaxSettingsFileBytes ? TFileState::TooLarge : TFileState::Usable;
}

bool StartsWithUtf16Mark(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned char mark[2] = {};
  DWORD got = 0;
  const BOOL ok = ::ReadFile(file, mark, 2, &got, nullptr);
  ::CloseHandle(file);
  return ok && got == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
}

// Creates an empty UTF-16 file; false when the file or its folder cannot be written.
bool CreateUnicodeFile(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_EXISTS;
  const unsigned char mark[2] = {0xFF, 0xFE};
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, mark, 2, &written, nullptr);
  ::CloseHandle(file);
  return ok && written == 2;
}

bool FitsAnsiCodePage(const std::wstring& text) {
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, &usedDefault);
  return length > 0 && !usedDefault;
}

bool IsWritable(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

}  // namespace

// The private-profile functions judge the file themselves; nothing is refused here.
std::string SettingsFileProblem(const std::string&) { return {}; }

TsIni::TsIni(std::string fileName) : fileName_(std::move(fileName)) {}

const std::string& TsIni::FileName() const { return fileName_; }

std::string TsIni::ReadString(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const {
  const std::wstring path = WideFromUtf8(fileName_);
  if (path.empty() || StateOf(path) != TFileState::Usable) return defaultValue;
  std::vector<wchar_t> buffer(kReadUnits);
  const DWORD length = ::GetPrivateProfileStringW(WideFromUtf8(section).c_str(), WideFromUtf8(key).c_str(), kMissing,
                                                  buffer.data(), kReadUnits, path.c_str());
  const std::wstring_view value(buffer.data(), length);
  if (value == kMissing) return defaultValue;
  return CutProfileValue(Utf8FromWide(value), kMaxSettingsValue);
}

int TsIni::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
  const std::optional<std::int32_t> value = ParseProfileInteger(ReadString(section, key, ""));
  return value ? *value : defaultValue;
}

bool TsIni::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  if (!IsValidProfileSection(section) || !IsValidProfileKey(key) || !IsValidProfileValue(value)) return false;
  // The default with "$" appended can never equal the value itself.
  if (ReadString(section, key, value + "$") == value) return true;
  const std::wstring path = WideFromUtf8(fileName_);
  if (path.empty()) return false;
  const TFileState state = StateOf(path);
  if (state == TFileState::TooLarge) return false;
  if (state == TFileState::Missing && !CreateUnicodeFile(path)) return false;
  if (!IsWritable(path)) return false;
  const std::wstring wideSection = WideFromUtf8(section);
  const std::wstring wideKey = WideFromUtf8(key);
  const std::wstring wideValue = WideFromUtf8(value);
  if (!StartsWithUtf16Mark(path) &&
      !(FitsAnsiCodePage(wideSection) && FitsAnsiCodePage(wideKey) && FitsAnsiCodePage(wideValue))) {
    return false;
  }
  if (!::WritePrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), wideValue.c_str(), path.c_str())) {
    return false;
  }
  // Make sure the platform's cache has reached the file before anyone else reads it.
  ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
  return true;
}

bool TsIni::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

}  // namespace banvero
