#pragma once
// The entries of the device address boxes in the interface language: entry 0
// stands for all boards, entries 1..255 for one device address each.
#include <string>
#include <vector>

namespace banvero {

inline constexpr int kAddressEntryCount = 256;

// "Address 0 (All)" for 0, "Address n" for 1..255 (translated words).
std::string AddressEntryText(int entry);
std::vector<std::string> AddressEntries();

}  // namespace banvero
