#pragma once
// How stored files are named and shown, shared by the window and the CLI.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "flash/SerialFat.h"

namespace banvero {

// Files from this size on may be too big for the boards: the store asks first.
inline constexpr std::int64_t kLargeFileWarning = 3997;

// The stored name as UTF-8.
std::string ListedName(const TFileEntry& entry);
// The stored name as UTF-8, padded with blanks to `width` characters (code
// points, not bytes, so Cyrillic names line up in a column).
std::string PaddedListedName(const TFileEntry& entry, std::size_t width);
// "4B37H": the CRC as four upper-case hexadecimal digits and "H".
std::string CrcText(std::uint16_t crc);
// True when a listed file already has this stored name (exact bytes, so
// letter case counts).
// The stored names (Windows-1251), for forming a new short name.
std::vector<std::string> StoredNames(const std::vector<TListedFile>& files);
bool HasStoredName(const std::vector<TListedFile>& files, const std::string& name1251);
// The stored copy of a long-named file that is being stored again, or
// nullptr. The module keeps only the short name, so the same file is told by
// what is kept: a numbered short name this path would get (any ~N), the same
// size and CRC, and a file on disk that was already as it is when that copy
// was stored (last modified at least kSettledSeconds before its stamp).
// Another file with the same first letters and content that was written
// after that store (a new program saved from the same template) counts as a
// different file and is stored. The margin covers coarse file-system clocks.
inline constexpr double kSettledSeconds = 2.0;
const TListedFile* FindStoredCopy(const std::vector<TListedFile>& files, const std::string& path,
                                  std::span<const std::uint8_t> data);
// Every index whose stored name is this UTF-8 name: the exact matches, or
// when there are none, the matches ignoring letter case.
std::vector<int> FindAllByListedName(const std::vector<TListedFile>& files, const std::string& name);

}  // namespace banvero
