/*
 * Reads a string file whole, cuts it two bytes past the start of any library marker hit and hands
 * the rest over only if it closes with two zeros; on failure the caller's stream stays untouched.
 */
#include "ProgramFile.h"

#include "core/Codec.h"
#include "core/FileIO.h"

namespace banvero::board {

bool LoadProgramStream(const std::string& file, std::vector<std::uint8_t>& stream, std::string& error) {
  std::vector<std::uint8_t> bytes;
  switch (ReadWholeFile(file, kMaxStringFileSize, bytes)) {
    case TReadResult::Ok: break;
    case TReadResult::CannotOpen: error = "cannot open " + file; return false;
    case TReadResult::TooLarge: error = file + " is too large for a string file"; return false;
  }
  const long marker = FindLibraryMarkerIn(bytes.data(), bytes.size());
  // A hit at 100 keeps 102 bytes, so bytes 100 and 101 must be zero to pass.
  if (marker >= 0) bytes.resize(static_cast<std::size_t>(marker) + 2);
  if (bytes.size() < 2 || bytes[bytes.size() - 1] != 0 || bytes[bytes.size() - 2] != 0) {
    error = file + " holds no command stream with an end marker";
    return false;
  }
  stream = std::move(bytes);
  return true;
}

}  // namespace banvero::board
