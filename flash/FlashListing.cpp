#include "flash/FlashListing.h"

#include <cstdio>

#include "core/CodePage.h"
#include "flash/ShortName.h"

namespace banvero {

std::string ListedName(const TFileEntry& entry) { return Win1251ToUtf8(entry.NameBytes()); }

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

std::vector<int> FindAllByListedName(const std::vector<TListedFile>& files, const std::string& name) {
  std::vector<int> found;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (ListedName(files[i].Entry) == name) found.push_back(static_cast<int>(i));
  }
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
