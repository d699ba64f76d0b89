/*
 * Tells addresses from file paths by their prefix, puts only the paths through the file checks,
 * and hands what passes to ShellExecuteW. The prefix and extension tests run on a lower-cased
 * copy, while the shell gets the target with its capitals unchanged. A refusal here and a failure
 * in the shell come back in the same form, as a phrase for the user.
 */
#include "shell/win32/ShellOpen.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "shell/win32/WideText.h"

namespace banvero {

namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsAddress(const std::string& lower) {
  return StartsWith(lower, "mailto:") || StartsWith(lower, "http://") || StartsWith(lower, "https://");
}

// Kinds of file the shell would run rather than show.
bool IsRunnable(const std::string& lower) {
  static constexpr std::array<std::string_view, 17> kRunnable = {
      ".exe", ".com", ".bat", ".cmd", ".pif", ".scr", ".lnk", ".url", ".vbs", ".vbe",
      ".js",  ".jse", ".wsf", ".wsh", ".msi", ".ps1", ".cpl"};
  // Searching for separators as well as the dot keeps a dotted folder from passing for an
  // extension: "c:\a.b\readme" stops at the last backslash and has none, while "manual.pdf.exe"
  // yields ".exe".
  const std::size_t dot = lower.find_last_of(".\\/");
  if (dot == std::string::npos || lower[dot] != '.') return false;
  const std::string_view extension = std::string_view(lower).substr(dot);
  return std::find(kRunnable.begin(), kRunnable.end(), extension) != kRunnable.end();
}

std::string ReasonOf(INT_PTR code) {
  switch (code) {
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE:
      return "no program is set up to open it";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "it was not found";
    case SE_ERR_ACCESSDENIED:
      return "access was denied";
    case 0:
    case SE_ERR_OOM:
      return "the system is out of memory";
    default:
      return "the shell refused it (code " + std::to_string(static_cast<long long>(code)) + ")";
  }
}

}  // namespace

TShellOpenResult ShellOpen(const std::string& target) {
  // A C string ends at its first null character, so with one inside, the shell would get a shorter
  // name than the one checked below.
  if (target.empty() || target.find('\0') != std::string::npos) return {false, "nothing to open"};
  const std::string lower = LowerAscii(target);
  const std::wstring wide = WideFromUtf8(target);
  if (!IsAddress(lower)) {
    if (IsRunnable(lower)) return {false, "programs are not started from here"};
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {false, "it was not found"};
    }
  }
  const INT_PTR code =
      reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32; the others are error codes, which ReasonOf
  // puts into words.
  if (code > 32) return {true, {}};
  return {false, ReasonOf(code)};
}

}  // namespace banvero
