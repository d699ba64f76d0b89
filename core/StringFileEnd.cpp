#include "core/StringFileEnd.h"

#include "core/Codec.h"

namespace banvero {

TStringFileEnd StringFileEndOf(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return TStringFileEnd::Empty;
  // No parameter holds a zero byte and no command byte is zero, so the first
  // two zeros in a row are the end marker.
  for (std::size_t p = 0; p + 1 < size; ++p) {
    if (data[p] != 0x00 || data[p + 1] != 0x00) continue;
    const std::size_t after = size - (p + 2);
    const bool cutMarker = after == 1 && data[p + 2] == kLibraryMarker;
    return cutMarker ? TStringFileEnd::CutLibraryMarker : TStringFileEnd::Whole;
  }
  return TStringFileEnd::NoEndMarker;
}

std::string TruncatedFileText(const std::string& file, TStringFileEnd end) {
  switch (end) {
    case TStringFileEnd::Whole: return {};
    case TStringFileEnd::Empty: return file + " is empty: it holds no string file";
    case TStringFileEnd::NoEndMarker:
      return file + " is truncated: its commands stop before the end marker";
    case TStringFileEnd::CutLibraryMarker:
      return file + " is truncated: its library marker is cut short";
  }
  return {};
}

}  // namespace banvero
