// Reads HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM without creating it.
#include <windows.h>

#include <string_view>

#include "device/lines/SerialCommPorts.h"

namespace banvero {

namespace {

// Port names are short; anything longer is no port entry.
constexpr DWORD kMaxNameUnits = 256;
// Counted in bytes, as the registry call wants it: 512 with the two-byte wchar_t of Windows.
constexpr DWORD kMaxDataBytes = 256 * sizeof(wchar_t);
constexpr DWORD kMaxEntries = 256;

// The first conversion only measures, the second fills. The length is passed explicitly, so no
// terminating zero is counted or written.
std::string Utf8Of(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace

// A key that cannot be opened gives an empty list, with no error reported.
std::vector<TSerialCommEntry> ReadSerialCommEntries() {
  std::vector<TSerialCommEntry> entries;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return entries;
  }
  // Failed entries are skipped rather than ending the loop, so the cap on the index guarantees an
  // end.
  for (DWORD index = 0; index < kMaxEntries; ++index) {
    wchar_t name[kMaxNameUnits] = {};
    // Reset on each round, because the call replaces both sizes with the lengths it found.
    DWORD nameUnits = kMaxNameUnits;
    // One unit more than the call is told about, so the text always ends in a zero.
    wchar_t data[kMaxDataBytes / sizeof(wchar_t) + 1] = {};
    DWORD dataBytes = kMaxDataBytes;
    DWORD type = 0;
    const LONG result = ::RegEnumValueW(key, index, name, &nameUnits, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data), &dataBytes);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    // The data may or may not carry its terminating zero.
    std::wstring_view value(data, dataBytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.remove_suffix(1);
    entries.emplace_back(Utf8Of(std::wstring_view(name, nameUnits)), Utf8Of(value));
  }
  ::RegCloseKey(key);
  return entries;
}

}  // namespace banvero
