#pragma once
// Whether a string file ends as a whole one does: its command stream closed
// by the end marker, then nothing or the complete library marker. A file cut
// short (a copy that stopped, a full disk) still decodes, so this is the only
// way to tell a part of a program from a whole one before it is sent.
#include <cstddef>
#include <cstdint>
#include <string>

namespace banvero {

enum class TStringFileEnd {
  Whole,              // end marker, then nothing or "L" and a library index
  Empty,              // no bytes at all
  NoEndMarker,        // the bytes stop inside the command stream
  CutLibraryMarker,   // the end marker is there, the library marker only begun
};

TStringFileEnd StringFileEndOf(const std::uint8_t* data, std::size_t size);

// "FILE is truncated: ..." (or empty) for a file that is not whole; empty for a whole one.
std::string TruncatedFileText(const std::string& file, TStringFileEnd end);

}  // namespace banvero
