#pragma once
// How stored files are named and shown, shared by the window and the CLI.
#include <cstdint>
#include <string>
#include <vector>

#include "flash/SerialFat.h"

namespace banvero {

// Files from this size on may be too big for the boards: the store asks first.
inline constexpr std::int64_t kLargeFileWarning = 3997;

// The stored name as UTF-8.
std::string ListedName(const TFileEntry& entry);
// "4B37H": the CRC as four upper-case hexadecimal digits and "H".
std::string CrcText(std::uint16_t crc);
// True when a listed file already has this stored name (exact bytes, so
// letter case counts).
// The stored names (Windows-1251), for forming a new short name.
std::vector<std::string> StoredNames(const std::vector<TListedFile>& files);
bool HasStoredName(const std::vector<TListedFile>& files, const std::string& name1251);
// Every index whose stored name is this UTF-8 name: the exact matches, or
// when there are none, the matches ignoring letter case.
std::vector<int> FindAllByListedName(const std::vector<TListedFile>& files, const std::string& name);

}  // namespace banvero
