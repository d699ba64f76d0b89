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

bool HasStoredName(const std::vector<TListedFile>& files, const std::string& name1251) {
  for (const TListedFile& file : files) {
    if (file.Entry.NameBytes() == name1251) return true;
  }
  return false;
}

int FindByListedName(const std::vector<TListedFile>& files, const std::string& name) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (ListedName(files[i].Entry) == name) return static_cast<int>(i);
  }
  // Letter case is compared in the module's own code page, so Cyrillic
  // names match too.
  const std::string wanted = Utf8ToWin1251(name);
  int found = -1;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string stored = files[i].Entry.NameBytes();
    bool same = stored.size() == wanted.size();
    for (std::size_t k = 0; same && k < stored.size(); ++k) {
      same = UpperCase1251(static_cast<unsigned char>(stored[k])) ==
             UpperCase1251(static_cast<unsigned char>(wanted[k]));
    }
    if (!same) continue;
    if (found >= 0) return -1;
    found = static_cast<int>(i);
  }
  return found;
}

}  // namespace banvero
