/*
 * Turns raw registry entries into an ordered list of COM numbers, and such a list into fixed slots
 * for looking up port names.
 */
#include "device/lines/SerialCommPorts.h"

#include <algorithm>

#include "device/lines/PortList.h"

namespace banvero {

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool NameBefore(const TSerialCommEntry& a, const TSerialCommEntry& b) {
  return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                      [](char x, char y) { return FoldCase(x) < FoldCase(y); });
}

// The number after "COM" (exact case), or 0 when the rest is no decimal number.
int ComNumberIn(const std::string& data) {
  if (data.size() <= 3 || data.compare(0, 3, "COM") != 0) return 0;
  int number = 0;
  for (std::size_t i = 3; i < data.size(); ++i) {
    // The bound is tested before the multiplication, so number stays at or below 10009 and cannot
    // overflow; the caller's range check drops what is still too large. Leading zeros pass:
    // "COM03" gives 3.
    if (data[i] < '0' || data[i] > '9' || number > 1000) return 0;
    number = number * 10 + (data[i] - '0');
  }
  return number;
}

}  // namespace

std::vector<int> ComNumbersOf(std::vector<TSerialCommEntry> entries) {
  // Names that differ only in letter case compare equal, and the stable sort leaves them in the
  // order they came.
  std::stable_sort(entries.begin(), entries.end(), NameBefore);
  std::vector<int> numbers;
  for (const TSerialCommEntry& entry : entries) {
    const int number = ComNumberIn(entry.second);
    if (number >= 1 && number <= kMaxComNumber && numbers.size() < static_cast<std::size_t>(kMaxComNumber)) {
      numbers.push_back(number);
    }
  }
  return numbers;
}

std::vector<std::string> ComSlotsOf(const std::vector<int>& numbers) {
  std::vector<std::string> slots(kMaxComNumber);
  for (const int number : numbers) {
    // A duplicate number rewrites its slot with the same text.
    if (number >= 1 && number <= kMaxComNumber) slots[number - 1] = "\\\\.\\COM" + std::to_string(number);
  }
  return slots;
}

}  // namespace banvero
