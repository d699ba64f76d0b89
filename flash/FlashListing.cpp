/*
 * Turns stored table entries into text for display and finds entries by name or by content. Stored
 * names are Windows-1251 bytes; they become UTF-8 for output and for the exact comparison in
 * FindAllByListedName, while the other comparisons here work on the stored bytes. The lookups scan
 * the caller's list in order and leave it unchanged.
 */
#include "flash/FlashListing.h"

#include <cstdio>

#include "core/CodePage.h"
#include "flash/FlashStamp.h"
#include "flash/ShortName.h"

namespace banvero {

std::string ListedName(const TFileEntry& entry) { return Win1251ToUtf8(entry.NameBytes()); }

std::string PaddedListedName(const TFileEntry& entry, std::size_t width) {
  std::string name = ListedName(entry);
  std::size_t characters = 0;
  for (unsigned char c : name) characters += (c & 0xC0) != 0x80;  // continuation bytes do not count
  // Two Cyrillic letters take 4 bytes but count as 2, so a width of 12 adds 10 blanks; a longer
  // name is left whole.
  if (characters < width) name.append(width - characters, ' ');
  return name;
}

std::string CrcText(std::uint16_t crc) {
  char text[8];
  std::snprintf(text, sizeof text, "%04XH", static_cast<unsigned>(crc));
  return text;
}

std::vector<std::string> StoredNames(const std::vector<TListedFile>& files) {
  std::vector<std::string> names;
  for (const TListedFile& file : files) names.push_back(file.Entry.NameBytes());
  return names;
}

bool HasStoredName(const std::vector<TListedFile>& files, const std::string& name1251) {
  for (const TListedFile& file : files) {
    if (file.Entry.NameBytes() == name1251) return true;
  }
  return false;
}

const TListedFile* FindStoredCopy(const std::vector<TListedFile>& files, const std::string& path,
                                  std::span<const std::uint8_t> data) {
  const std::optional<double> modified = FileStamp(path);
  if (!modified) return nullptr;
  const std::uint16_t crc = FileCrc(data);
  // A file modified at 12:00:00 can match a copy stamped 12:00:03, but not one stamped 12:00:01.
  const double settled = *modified + kSettledSeconds / 86400.0;  // stamps count days
  for (const TListedFile& file : files) {
    const TFileEntry& entry = file.Entry;
    if (entry.Size == static_cast<std::int64_t>(data.size()) && entry.Crc == crc && settled <= entry.Stamp &&
        IsNumberedShortNameOf(path, entry.NameBytes())) {
      // Points into the caller's vector, so it is valid only until that list is rebuilt.
      return &file;
    }
  }
  return nullptr;
}

std::vector<int> FindAllByListedName(const std::vector<TListedFile>& files, const std::string& name) {
  std::vector<int> found;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (ListedName(files[i].Entry) == name) found.push_back(static_cast<int>(i));
  }
  // An exact match shuts out names that differ only in case: with A.NC and a.nc stored, "a.nc"
  // finds just the second.
  if (!found.empty()) return found;
  // Letter case is compared in the module's own code page, so Cyrillic
  // names match too.
  const std::string wanted = Utf8ToWin1251(name);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string stored = files[i].Entry.NameBytes();
    bool same = stored.size() == wanted.size();
    for (std::size_t k = 0; same && k < stored.size(); ++k) {
      same = UpperCase1251(static_cast<unsigned char>(stored[k])) ==
             UpperCase1251(static_cast<unsigned char>(wanted[k]));
    }
    if (same) found.push_back(static_cast<int>(i));
  }
  return found;
}

}  // namespace banvero
