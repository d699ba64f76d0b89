#pragma once
// The program a group transfer sends, read from its file once: every board
// of the run gets the same bytes, and the log can name exactly those bytes,
// even when the file is replaced while the run goes on.
#include <cstdint>
#include <string>
#include <vector>

namespace banvero {
class TStrokeArray;
}

namespace banvero::fleet {

struct TFleetProgram {
  std::string file;                   // where the bytes came from, for messages and the log
  std::vector<std::uint8_t> bytes;    // the string file as read
  bool hasCompanion = false;          // a ".$$1" file was beside it (a double board's second half)
  std::vector<std::uint8_t> companion;
};

// Reads FILE and its ".$$1" companion, if there is one. False with a reason
// a user can read when a file cannot be read or is too large for a string file.
bool LoadFleetProgram(const std::string& file, TFleetProgram& program, std::string& error);

// A program made from bytes already in memory (the editor's window).
TFleetProgram FleetProgramOf(std::string file, std::vector<std::uint8_t> bytes,
                             std::vector<std::uint8_t> companion = {});

// The program's bytes decoded into `document` for a board of `library`:
// refused when they were made for another library or hold a byte that is no
// command of it. `file` names them in the reason.
bool DecodeForBoard(const std::string& file, const std::vector<std::uint8_t>& bytes, int library,
                    TStrokeArray& document, std::string& error);

}  // namespace banvero::fleet
