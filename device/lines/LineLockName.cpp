#include <cstdint>

#include "device/lines/LineLock.h"

namespace banvero {

std::string TLineLock::FileFor(const std::string& folder, const std::string& key) {
  // Readable for whoever looks in the folder, and unique through a hash of the whole key.
  std::string name;
  for (const char c : key.substr(0, 80)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-';
    name += plain ? c : '_';
  }
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  static const char* digits = "0123456789abcdef";
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[static_cast<std::size_t>(i)] = digits[hash & 15];
  return folder + "line-" + name + "-" + hex + ".lock";
}

std::string TLineLock::HolderText(std::string note) {
  // Only what a holder wrote is shown, never what the file could make a terminal do.
  for (char& c : note) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  while (!note.empty() && note.back() == ' ') note.pop_back();
  return note;
}

}  // namespace banvero
