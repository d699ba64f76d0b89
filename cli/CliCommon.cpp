#include "CliCommon.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "core/Codec.h"
#include "core/FileIO.h"
#include "core/StringFileEnd.h"
#include "core/StrokeArray.h"
#include "core/FillIn.h"
#include "shell/InterfaceLanguage.h"
#include <map>
#include <vector>

namespace banvero::cli {

namespace {
std::map<std::string, CommandAdder>& Registry() {
  static std::map<std::string, CommandAdder> registry;
  return registry;
}
}  // namespace

int RegisterCommand(const char* name, CommandAdder adder) {
  Registry()[name] = adder;
  return 0;
}

void AddRegisteredCommands(CLI::App& app, Action& run) {
  for (const auto& [name, adder] : Registry()) adder(app, run);
}

std::string T(std::string_view english) { return TranslateText(english); }

int Fail(int exitCode, const std::string& message) {
  std::cerr << "banvero-cli: " << message << '\n';
  return exitCode;
}

bool RegularFileOrFail(const std::string& file, int& exitCode) {
  std::error_code code;
  const auto status = std::filesystem::status(file, code);
  if (code || !std::filesystem::exists(status)) {
    exitCode = Fail(kExitFailed, FillIn(T("cannot open %1"), {file}));
    return false;
  }
  // A FIFO or a device would block or never end; only files are string files.
  if (!std::filesystem::is_regular_file(status)) {
    exitCode = Fail(kExitFailed, FillIn(T("%1 is not a regular file"), {file}));
    return false;
  }
  return true;
}

namespace {

// The library step on bytes already read: the marker decides, else --library.
int LibraryOf(const std::string& file, const std::vector<std::uint8_t>& bytes, int fallbackLibrary, int& library,
              int& marker) {
  marker = -1;
  if (const long at = FindLibraryMarkerIn(bytes.data(), bytes.size()); at >= 0)
    marker = bytes[static_cast<std::size_t>(at) + 3];
  const bool hasMarker = marker >= 0;
  // The marker decides; a --library that says otherwise is a mistake, not a wish to be ignored.
  if (hasMarker && fallbackLibrary >= 0 && fallbackLibrary != marker) {
    return Fail(kExitUsage, FillIn(T("%1 is marked for library %2, not %3 as --library says"),
                                       {file, std::to_string(marker), std::to_string(fallbackLibrary)}));
  }
  library = hasMarker ? marker : fallbackLibrary;
  if (!IsLibraryIndex(library)) return Fail(kExitBadInput, FillIn(T("%1 has no library marker; give --library 0..12"), {file}));
  return kExitDone;
}

// Checks and reads the file once: the bytes that were checked are the bytes used.
int ReadCliProgram(const std::string& file, int fallbackLibrary, TCutFile cut, std::vector<std::uint8_t>& bytes,
                   int& library, int& marker) {
  marker = -1;
  if (int failed = kExitDone; !RegularFileOrFail(file, failed)) return failed;
  if (const int failed = ReadStringFileForCli(file, bytes, cut); failed != kExitDone) return failed;
  return LibraryOf(file, bytes, fallbackLibrary, library, marker);
}

}  // namespace

int FindCliLibrary(const std::string& file, int fallbackLibrary, int& library, int& marker, TCutFile cut) {
  std::vector<std::uint8_t> bytes;
  return ReadCliProgram(file, fallbackLibrary, cut, bytes, library, marker);
}

int ReadStringFileForCli(const std::string& file, std::vector<std::uint8_t>& bytes, TCutFile cut) {
  switch (ReadWholeFile(file, kMaxStringFileSize, bytes)) {
    case TReadResult::CannotOpen: return Fail(kExitFailed, FillIn(T("cannot open %1"), {file}));
    case TReadResult::TooLarge: return Fail(kExitBadInput, FillIn(T("%1 is larger than any string file"), {file}));
    case TReadResult::Ok: break;
  }
  // A file cut short still decodes into the commands before the cut; sent, it
  // would look like a good program that the board then shows only in part.
  const TStringFileEnd end = StringFileEndOf(bytes.data(), bytes.size());
  if (end == TStringFileEnd::Whole) return kExitDone;
  if (cut == TCutFile::Refuse) return Fail(kExitBadInput, TruncatedFileText(file, end) + T("; nothing was sent"));
  Fail(kExitDone, TruncatedFileText(file, end) + T("; what it holds is shown"));
  return kExitDone;
}

int LoadForCli(const std::string& file, int fallbackLibrary, TStrokeArray& document, int& marker, int& result,
               TCutFile cut) {
  int library = -1;
  std::vector<std::uint8_t> bytes;
  if (const int failed = ReadCliProgram(file, fallbackLibrary, cut, bytes, library, marker); failed != kExitDone)
    return failed;
  document.SetLibrary(library);
  result = document.MergeBytes(0, bytes.data(), bytes.size());
  return kExitDone;
}

}  // namespace banvero::cli
