/*
 * Builds the LPT table by scanning the parport folder, sorting the port numbers found and reading
 * a base address for each, then keeps one such table for the process. Addresses and devices are
 * looked up by LPT number while the order of entry is held apart, so the first entry decides which
 * registers PortNumbersOf returns. A port whose address cannot be read is left out, and the
 * default LPT1 comes in when nothing was entered.
 */
#include "flash/Vic_Res.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace banvero {

bool TLptTable::Add(int lptNumber, std::uint16_t base, const std::string& device) {
  // The range is tested before the number is used as an index. A number enters once, so Count
  // cannot outgrow Numbers.
  if (lptNumber < 1 || lptNumber > kMaxLptPorts || BaseAddress[lptNumber] != 0 || base == 0 || base == 0xFFFF) {
    return false;
  }
  BaseAddress[lptNumber] = base;
  Device[lptNumber] = device;
  Numbers[Count++] = lptNumber;
  return true;
}

bool ParseBaseAddress(const std::string& text, std::uint16_t& base) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  char* end = nullptr;
  const unsigned long value = std::strtoul(begin, &end, 0);  // decimal, or 0x hexadecimal
  // For "888\t1912" the conversion stops at the tab and gives 888. Text without a number leaves
  // end at begin.
  if (end == begin || value == 0 || value >= 0xFFFF) return false;
  base = static_cast<std::uint16_t>(value);
  return true;
}

TLptTable DiscoverParallelPorts(const std::string& procFolder, const std::string& devFolder) {
  namespace fs = std::filesystem;
  std::vector<int> found;
  std::error_code error;
  for (fs::directory_iterator it(procFolder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Takes one or two digits after "parport", so the bare word and longer names are skipped.
    if (name.rfind("parport", 0) != 0 || name.size() == 7 || name.size() > 9) continue;
    if (!std::all_of(name.begin() + 7, name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    found.push_back(std::atoi(name.c_str() + 7));
  }
  // Directory order is unspecified; sorting makes the lowest port the table's first.
  std::sort(found.begin(), found.end());

  TLptTable table;
  for (int index : found) {
    const std::string node = "parport" + std::to_string(index);
    std::ifstream file(procFolder + "/" + node + "/base-addr");
    std::string line;
    std::uint16_t base = 0;
    if (!std::getline(file, line) || !ParseBaseAddress(line, base)) continue;
    const std::string device = devFolder + "/" + node;
    // parport0 becomes LPT1. Add refuses parport8 and above, as LPT9 is out of range.
    table.Add(index + 1, base, fs::exists(device, error) ? device : std::string());
  }
  if (table.Count == 0) table.Add(1, kDefaultLptBase, std::string());
  return table;
}

const TLptTable& LptTable() {
  static const TLptTable table = DiscoverParallelPorts();
  return table;
}

TPortNumbers PortNumbersOf(const TLptTable& table) {
  if (table.Count == 0) return {};
  return PortNumbersAt(table.BaseAddress[table.Numbers[0]]);
}

}  // namespace banvero
