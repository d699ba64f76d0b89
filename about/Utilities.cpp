/*
 * Answers questions about the system and the program's version, and does the editor's colour and
 * font-style arithmetic. The system name comes from the Windows version numbers or from an
 * os-release text, is worked out at the first request and then kept. Version strings are given
 * only for the running program itself, recognised through its /proc link. The shading functions
 * first resolve a system colour, through an installed resolver or the default table, then change
 * each channel and put the result together with clamping.
 */
#include "about/Utilities.h"

#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/FileIO.h"

namespace banvero {

namespace {

constexpr std::size_t kMaxOsRelease = 64 * 1024;
// As a signed value this is negative, which is how ColorToRgb tells system colours from plain
// ones.
constexpr TColor kSystemColorFlag = static_cast<TColor>(0x80000000u);

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// An os-release value: shell-style quoting with backslash escapes.
std::string Unquote(std::string_view value) {
  value = Trim(value);
  // The length test keeps a lone quote character from counting as its own closing quote.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // The character after a backslash is taken as it is; a backslash at the very end has nothing
    // to escape and stays.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    out += value[i];
  }
  return out;
}

std::string OsReleaseValue(std::string_view content, std::string_view key) {
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    const std::string_view line = Trim(content.substr(0, end));
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    // The key must start the line and be followed directly by '=', so "NAME" does not match a
    // "PRETTY_NAME=" line. The first match wins, and a missing key looks the same as an empty
    // value.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return Unquote(line.substr(key.size() + 1));
    }
  }
  return {};
}

#ifdef _WIN32
// The version the system reports, not the one a compatibility shim makes up
// for the program (RtlGetVersion is not subject to manifests).
bool WindowsVersion(unsigned& major, unsigned& minor, unsigned& build) {
  using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return false;
  const auto getVersion = reinterpret_cast<TRtlGetVersion>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW info{};
  // RtlGetVersion needs the structure size filled in before the call. On failure the three outputs
  // keep their old values.
  info.dwOSVersionInfoSize = sizeof info;
  if (getVersion == nullptr || getVersion(&info) != 0) return false;
  major = info.dwMajorVersion;
  minor = info.dwMinorVersion;
  build = info.dwBuildNumber;
  return true;
}
#endif

#ifndef _WIN32
std::string ReadOsRelease() {
  // The first file read with Ok is used, even if it holds no name.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::vector<std::uint8_t> bytes;
    if (ReadWholeFile(path, kMaxOsRelease, bytes) == TReadResult::Ok) return std::string(bytes.begin(), bytes.end());
  }
  return {};
}
#endif

std::string OwnProgramPath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

bool IsOwnProgram(const std::string& file) {
  const std::string own = OwnProgramPath();
  std::error_code error;
  // equivalent() compares the files themselves, so another path or a link to the program also
  // matches. Any error, such as a file that does not exist, counts as no match.
  return !own.empty() && !file.empty() && std::filesystem::equivalent(file, own, error) && !error;
}

// Classic defaults of the 31 system colours, 0x00BBGGRR.
constexpr std::array<std::uint32_t, 31> kDefaultSystemColors{
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0};

TColor DefaultSystemColor(int index) {
  if (index < 0 || index >= static_cast<int>(kDefaultSystemColors.size())) return 0;
  return static_cast<TColor>(kDefaultSystemColors[static_cast<std::size_t>(index)]);
}

// Atomic, so that a resolver can be exchanged while another thread resolves a colour.
std::atomic<TSystemColorResolver> g_resolver{nullptr};

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRounded(int a, int b, int c) {
  // Works for a positive c; callers pass 100. For 5 * 50 / 100 the product 250 plus 50 gives 3,
  // and -250 minus 50 gives -3. The 64-bit product cannot overflow.
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

int Channel(TColor color, int shift) { return (static_cast<std::uint32_t>(color) >> shift) & 0xFF; }

}  // namespace

int OSVersionCode() { return 0; }

std::string OSName() {
#ifdef _WIN32
  static const std::string name = [] {
    unsigned major = 0, minor = 0, build = 0;
    return WindowsVersion(major, minor, build) ? WindowsVersionName(major, minor, build) : std::string("Unknown");
  }();
#else
  static const std::string name = OSNameFromOsRelease(ReadOsRelease());
#endif
  return name;
}

std::string WindowsVersionName(unsigned major, unsigned minor, unsigned build) {
  const unsigned low = build & 0xFFFF;
  if (major == 4) return "Windows NT";
  if (major == 5) {
    // This test comes before the one for minor 2, so a low build word of 2462 decides whatever the
    // minor number is.
    if (minor == 1 || low == 2462) return "Windows XP";
    return minor == 2 ? "Windows 2003" : "Windows 2000";
  }
  if (major == 6) {
    switch (minor) {
      case 0: return "Windows Vista";
      case 1: return "Windows 7";
      case 2: return "Windows 8";
      default: return "Windows 8.1";
    }
  }
  // Both report major 10, so only the build separates them: 21999 is still "Windows 10".
  if (major == 10) return build >= 22000 ? "Windows 11" : "Windows 10";
  return "Unknown";
}

std::string OSNameFromOsRelease(std::string_view content) {
  for (const char* key : {"PRETTY_NAME", "NAME"}) {
    std::string value = OsReleaseValue(content, key);
    // An empty PRETTY_NAME is passed over, just like a missing one.
    if (!value.empty()) return value;
  }
  return "Unknown";
}

bool IsPrivilegeSystem() { return false; }

bool EnablePrivilege(const std::string&, bool) { return false; }

std::string ProgramFileVersion() { return BANVERO_VERSION; }

std::string FileVersionString(const std::string& file, const std::string& key) {
  if (key != "FileVersion" && key != "ProductVersion") return {};
  return IsOwnProgram(file) ? ProgramFileVersion() : std::string();
}

int FontStyleToInt(const TFontStyle& style) {
  return (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0) | (style.strikeOut ? 8 : 0);
}

TFontStyle IntToFontStyle(int bits) {
  // The values fill the fields by position, so their order must follow the declaration of
  // TFontStyle. 5 gives bold and underline.
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

void SetSystemColorResolver(TSystemColorResolver resolver) { g_resolver.store(resolver); }

TColor ColorToRgb(TColor color) {
  if (color >= 0) return color;
  const int index = static_cast<int>(static_cast<std::uint32_t>(color) & 0xFF);
  // Only the flag and an index in the low byte are accepted: 0x80000005 asks for colour 5, while
  // 0x80000105 has an extra bit and gives 0, black.
  if ((color & ~static_cast<TColor>(0xFF)) != kSystemColorFlag) return 0;
  // Loaded once, so the null test and the call see the same pointer.
  const TSystemColorResolver resolver = g_resolver.load();
  return (resolver != nullptr ? resolver(index) : DefaultSystemColor(index)) & 0xFFFFFF;
}

TColor MakeColor(int red, int green, int blue) {
  auto clamp = [](int c) { return std::clamp(c, 0, 255); };
  // Clamping comes before shifting, otherwise a value over 255 would spill into the next channel.
  // 300, -5 and 16 give 0x1000FF.
  return clamp(red) | (clamp(green) << 8) | (clamp(blue) << 16);
}

// A red of 200 darkened by 25 percent loses 50 and becomes 150. Above 100 percent the channels end
// at 0 through the clamp in MakeColor.
TColor DarkenColor(TColor color, int percent) {
  const TColor rgb = ColorToRgb(color);
  auto darken = [percent](int c) { return c - MulDivRounded(c, percent, 100); };
  return MakeColor(darken(Channel(rgb, 0)), darken(Channel(rgb, 8)), darken(Channel(rgb, 16)));
}

TColor LightenColor(TColor color, int percent) {
  const TColor rgb = ColorToRgb(color);
  // The step is a share of the distance to 255: 200 lightened by 20 percent gains 55 * 20 / 100 =
  // 11 and becomes 211.
  auto lighten = [percent](int c) { return c + MulDivRounded(255 - c, percent, 100); };
  return MakeColor(lighten(Channel(rgb, 0)), lighten(Channel(rgb, 8)), lighten(Channel(rgb, 16)));
}

}  // namespace banvero
