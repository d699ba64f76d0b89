#include "InfoTip.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace banvero {

namespace {

// The tip has its own table; it knows the libraries up to index 11.
constexpr std::array<const char*, 12> kTipLibraryNames{
    "1x12 Library via RS-232",
    "2x16 Library via RS-232",
    "2x8 Library via RS-232",
    "Library ModBus 1x12 via RS-232",
    "Double Tablo 2x12 Library via RS-232",
    "Double Tablo 1x16 Library via RS-232",
    "1x16 Library via RS-232",
    "Double Tablo 2x32 Library via RS-232",
    "3-Color Library ModBus 1x16 via RS-232",
    "3-Color 1x16 Library via RS-232",
    "2x8 Library via RS-485",
    "2x16 Library via RS-485",
};

constexpr std::streamoff kBlockSize = 65536;

enum class MarkerSearch { Found, NotFound, ReadFailed };

// Walks backwards from position size - 2 to 0. A zero byte ends the search with
// no marker; the byte 'L' ends it with the index that follows it. The file is
// read block by block from its end, so a file of any size costs one block or a few.
MarkerSearch SearchMarkerBackwards(std::ifstream& file, std::streamoff size, int& index) {
  std::vector<char> block;
  std::streamoff position = size - 2;  // the byte being examined
  char following = 0;                  // the byte after `position`
  if (!file.seekg(size - 1) || !file.get(following)) return MarkerSearch::ReadFailed;
  while (position >= 0) {
    const std::streamoff start = std::max<std::streamoff>(0, position + 1 - kBlockSize);
    block.resize(static_cast<std::size_t>(position + 1 - start));
    file.clear();
    if (!file.seekg(start) || !file.read(block.data(), static_cast<std::streamsize>(block.size())))
      return MarkerSearch::ReadFailed;
    for (std::size_t i = block.size(); i-- > 0; --position) {
      const char byte = block[i];
      if (byte == 0) return MarkerSearch::NotFound;
      if (byte == 'L') {
        index = static_cast<std::uint8_t>(following);
        return MarkerSearch::Found;
      }
      following = byte;
    }
  }
  return MarkerSearch::NotFound;
}

}  // namespace

std::string BuildInfoTip(const std::string& fileName) {
  std::error_code error;
  if (fileName.empty() || std::filesystem::is_directory(fileName, error)) return {};
  std::ifstream file(fileName, std::ios::binary);
  if (!file.is_open()) return {};
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size < 0) return {};
  std::string tip = "Banvero string File";
  tip += "\r\nFile Size: " + std::to_string(static_cast<std::uint32_t>(size)) + " Bytes.";
  if (size <= 2) return tip;
  int index = 0;
  if (SearchMarkerBackwards(file, size, index) != MarkerSearch::Found) return tip;
  if (index < static_cast<int>(kTipLibraryNames.size())) {
    tip += "\r\nDesigned for \"";
    tip += kTipLibraryNames[index];
    tip += "\".";
  } else {
    tip += "\r\nLibrary: Unknown.";
  }
  return tip;
}

}  // namespace banvero
