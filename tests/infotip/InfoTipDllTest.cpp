// The cross-built BV_InfoTip.dll as a file: what it exports, what it imports
// and the type library it carries, read with mingw's objdump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProcess.h"

using namespace banvero::test;

namespace {

// Splits on line feeds only, so a carriage return before one stays at the end of the line for Trim
// to remove. A final line feed adds no empty entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  // Text of blanks alone must leave here: substr with a start of npos would throw.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string PrivateHeaders(const std::string& file) {
  const ProcessResult dump = RunProgram(BANVERO_OBJDUMP, {"-p", file});
  // A value-returning helper cannot use ASSERT, so a failed dump is recorded here and the caller
  // goes on with whatever output there was.
  EXPECT_EQ(dump.status, 0) << dump.err;
  return dump.out;
}

std::set<std::string> ImportedLibraries(const std::string& headers) {
  std::set<std::string> names;
  for (const std::string& line : Lines(headers)) {
    const auto at = line.find("DLL Name:");
    // The 9 skips "DLL Name:" itself. A line ending in "DLL Name: KERNEL32.dll" gives
    // "kernel32.dll", in the lower case that IsSystemLibrary compares with.
    if (at != std::string::npos) names.insert(Lower(Trim(line.substr(at + 9))));
  }
  return names;
}

// Names listed under "[Ordinal/Name Pointer] Table" as "[   0] Name".
std::set<std::string> ExportedNames(const std::string& headers) {
  std::set<std::string> names;
  bool inTable = false;
  for (const std::string& line : Lines(headers)) {
    if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    const auto close = line.find(']');
    // The first blank line, or one without a bracket, ends the table; later sections of the dump
    // must not be read as exports.
    if (Trim(line).empty() || close == std::string::npos) break;
    names.insert(Trim(line.substr(close + 1)));
  }
  return names;
}

bool IsSystemLibrary(const std::string& name) {
  static const std::set<std::string> kSystem = {"kernel32.dll", "ole32.dll",  "oleaut32.dll", "shell32.dll",
                                                "advapi32.dll", "user32.dll", "msvcrt.dll",   "ucrtbase.dll",
                                                "shlwapi.dll",  "gdi32.dll"};
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  return kSystem.count(name) != 0 || name.rfind("api-ms-win-", 0) == 0;
}

}  // namespace

TEST(InfoTipDll, IsA64BitWindowsLibrary) {
  const std::string headers = PrivateHeaders(BANVERO_INFOTIP_DLL);
  EXPECT_NE(headers.find("file format pei-x86-64"), std::string::npos);
  EXPECT_NE(headers.find("DLL"), std::string::npos);
}

TEST(InfoTipDll, ExportsExactlyTheFourServerEntryPointsUndecorated) {
  const std::set<std::string> expected = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                          "DllUnregisterServer"};
  // Comparing whole sets makes an additional or decorated name fail just as a missing one does.
  EXPECT_EQ(ExportedNames(PrivateHeaders(BANVERO_INFOTIP_DLL)), expected);
}

TEST(InfoTipDll, ImportsOnlySystemLibraries) {
  // The C++ runtime is linked in: no libstdc++, libgcc or winpthread DLL may be needed.
  for (const char* file : {BANVERO_INFOTIP_DLL, BANVERO_INFOTIP_CLIENT}) {
    SCOPED_TRACE(file);
    const std::set<std::string> imports = ImportedLibraries(PrivateHeaders(file));
    // With no imports found the loop below would pass without checking anything.
    EXPECT_FALSE(imports.empty());
    for (const std::string& name : imports) EXPECT_TRUE(IsSystemLibrary(name)) << name;
  }
}

TEST(InfoTipDll, CarriesTheTypeLibraryAsResourceTypelibOne) {
  const std::vector<std::string> lines = Lines(PrivateHeaders(BANVERO_INFOTIP_DLL));
  const auto type = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("Entry: name:") != std::string::npos && line.find(": TYPELIB,") != std::string::npos;
  });
  // This has to stop the test, since the search below starts at type + 1, which is past the end
  // when nothing was found.
  ASSERT_NE(type, lines.end()) << "no resource type TYPELIB";
  // The next entry below the type is its first name or number.
  const auto entry = std::find_if(type + 1, lines.end(),
                                  [](const std::string& line) { return line.find("Entry:") != std::string::npos; });
  ASSERT_NE(entry, lines.end());
  // The comma closes the number, so a longer ID that merely begins with these digits does not
  // match.
  EXPECT_NE(entry->find("Entry: ID: 0x000001,"), std::string::npos) << *entry;
}
