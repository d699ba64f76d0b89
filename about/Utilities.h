#pragma once
// Small shared routines of the editor: the system's name, privileges, the
// program's version, font-style bits and colour shading.
#include <cstdint>
#include <string>
#include <string_view>

namespace banvero {

// Version code of the system: 0 ("not one of the listed Windows versions") here.
int OSVersionCode();
// The distribution's pretty name from os-release ("Unknown" without one); read once.
std::string OSName();
// PRETTY_NAME of an os-release text (quotes and escapes removed), else NAME, else "Unknown".
std::string OSNameFromOsRelease(std::string_view content);
// The name of an NT-family Windows version ("Windows XP", "Windows 10"), or
// "Unknown".
std::string WindowsVersionName(unsigned major, unsigned minor, unsigned build);

// Process privileges do not exist here: always false, and enabling does nothing.
bool IsPrivilegeSystem();
bool EnablePrivilege(const std::string& name, bool enable);

// The compiled-in version of the suite, e.g. "1.0.0".
std::string ProgramFileVersion();
// The version string of a program file: our own program carries the
// compiled-in version under "FileVersion" and "ProductVersion"; any other
// file or key gives an empty string.
std::string FileVersionString(const std::string& file, const std::string& key);

struct TFontStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool operator==(const TFontStyle&) const = default;
};

// Bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out; higher bits ignored.
int FontStyleToInt(const TFontStyle& style);
TFontStyle IntToFontStyle(int bits);

// Colours are 0x00BBGGRR; negative values are system colours (0x80000000 | index).
using TColor = std::int32_t;
using TSystemColorResolver = TColor (*)(int index);

// The window layer installs the resolver of the desktop's current colours;
// without one the classic defaults are used. nullptr restores the defaults.
void SetSystemColorResolver(TSystemColorResolver resolver);
// A system colour resolved to its RGB value; plain colours unchanged.
TColor ColorToRgb(TColor color);
TColor MakeColor(int red, int green, int blue);

// Each of red, green and blue c becomes c - round(c * percent / 100).
TColor DarkenColor(TColor color, int percent);
// Each c becomes c + round((255 - c) * percent / 100).
TColor LightenColor(TColor color, int percent);

}  // namespace banvero
