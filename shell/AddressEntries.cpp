/*
 * Builds the translated captions of the address boxes, where an entry's position in the list
 * equals its address.
 */
#include "shell/AddressEntries.h"

#include "core/Translation.h"

namespace banvero {

std::string AddressEntryText(int entry) {
  const std::string address = Tr("Address");
  if (entry == 0) return address + " 0 " + Tr("(All)");
  return address + " " + std::to_string(entry);
}

std::vector<std::string> AddressEntries() {
  std::vector<std::string> entries;
  entries.reserve(kAddressEntryCount);
  // Translated once and reused for all 256 entries; the wording must match AddressEntryText.
  const std::string address = Tr("Address");
  entries.push_back(address + " 0 " + Tr("(All)"));
  for (int entry = 1; entry < kAddressEntryCount; ++entry) entries.push_back(address + " " + std::to_string(entry));
  return entries;
}

}  // namespace banvero
