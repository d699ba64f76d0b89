/*
 * Loads a program and its optional companion into memory, and decodes such bytes into a document
 * for a given library. Loading checks only size and completeness, because the library is not known
 * until a board is chosen; DecodeForBoard makes that check for each board. The same loaded bytes
 * can therefore be accepted for one board and refused for another.
 */
#include "device/fleet/FleetProgram.h"

#include <filesystem>

#include "core/Codec.h"
#include "core/DeviceLibrary.h"
#include "core/FileIO.h"
#include "core/StrokeArray.h"
#include "core/StringFileEnd.h"

namespace banvero::fleet {

namespace {

bool ReadBounded(const std::string& file, std::vector<std::uint8_t>& bytes, std::string& error) {
  switch (ReadWholeFile(file, kMaxStringFileSize, bytes)) {
    case TReadResult::Ok: break;
    case TReadResult::CannotOpen: error = "cannot open " + file; return false;
    case TReadResult::TooLarge: error = file + " is larger than any string file"; return false;
  }
  // A file cut short decodes into the commands before the cut; no board gets it.
  error = TruncatedFileText(file, StringFileEndOf(bytes.data(), bytes.size()));
  // An empty text means the file has its proper end, so success is the absence of a reason.
  return error.empty();
}

std::string LibraryText(int library) {
  return std::to_string(library) + " (" + LibraryEnglishName(library) + ")";
}

}  // namespace

bool DecodeForBoard(const std::string& file, const std::vector<std::uint8_t>& bytes, int library,
                    TStrokeArray& document, std::string& error) {
  const long marker = FindLibraryMarkerIn(bytes.data(), bytes.size());
  // The library number stands three bytes after the marker's start: a marker at 10 puts it at byte
  // 13. Bytes without a marker are not refused here and are judged by their commands alone.
  if (marker >= 0 && bytes[static_cast<std::size_t>(marker) + 3] != library) {
    error = "refused: the file is for library " + LibraryText(bytes[static_cast<std::size_t>(marker) + 3]) +
            ", the board has library " + LibraryText(library);
    return false;
  }
  // The library must be set before merging, as it decides which bytes are commands.
  document.SetLibrary(library);
  if (document.MergeBytes(0, bytes.data(), bytes.size()) != kCodecOk) {
    error = file + ": a byte that is no command of the library";
    return false;
  }
  return true;
}

bool LoadFleetProgram(const std::string& file, TFleetProgram& program, std::string& error) {
  program = TFleetProgram{};
  program.file = file;
  if (!ReadBounded(file, program.bytes, error)) return false;
  const std::string companion = std::filesystem::path(file).replace_extension(".$$1").string();
  std::error_code code;
  // The names are equal when the caller passes the ".$$1" file itself, which must not become its
  // own companion. With the error code given, a failed lookup counts as no companion instead of
  // throwing.
  if (companion == file || !std::filesystem::exists(companion, code)) return true;
  program.hasCompanion = true;
  return ReadBounded(companion, program.companion, error);
}

TFleetProgram FleetProgramOf(std::string file, std::vector<std::uint8_t> bytes, std::vector<std::uint8_t> companion) {
  TFleetProgram program;
  program.file = std::move(file);
  program.bytes = std::move(bytes);
  // Tested before the move below, which would leave the vector empty.
  program.hasCompanion = !companion.empty();
  program.companion = std::move(companion);
  return program;
}

}  // namespace banvero::fleet
