/*
 * Lays out a whole catalogue in memory: a 28-byte header, two tables of length and offset pairs,
 * then the strings, originals first. The offsets are worked out while the strings are collected,
 * and PutWord writes numbers byte by byte, so the result doesn't depend on the machine.
 */
#pragma once
// Builds GNU MO catalogue bytes for tests, in either byte order.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace banvero::test {

using MoEntries = std::vector<std::pair<std::string, std::string>>;

inline void PutWord(std::string& out, std::uint32_t value, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    // For 0x950412de the bytes are de 12 04 95, or 95 04 12 de in big-endian order.
    const int shift = bigEndian ? (3 - i) * 8 : i * 8;
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

// Entries keep the order given; readers that use a binary search need the originals sorted.
inline std::string BuildMo(const MoEntries& entries, bool bigEndian = false) {
  const std::uint32_t count = static_cast<std::uint32_t>(entries.size());
  const std::uint32_t originals = 28;
  const std::uint32_t translations = originals + 8 * count;
  // With two entries the tables start at 28 and 44 and the strings at 60.
  std::uint32_t offset = translations + 8 * count;
  std::string tables, strings;
  std::string originalTable, translationTable;
  for (const auto& [original, translation] : entries) {
    PutWord(originalTable, static_cast<std::uint32_t>(original.size()), bigEndian);
    PutWord(originalTable, offset, bigEndian);
    strings += original + '\0';
    // The offset counts the closing NUL; the length in the table doesn't.
    offset += static_cast<std::uint32_t>(original.size() + 1);
  }
  for (const auto& [original, translation] : entries) {
    PutWord(translationTable, static_cast<std::uint32_t>(translation.size()), bigEndian);
    PutWord(translationTable, offset, bigEndian);
    strings += translation + '\0';
    offset += static_cast<std::uint32_t>(translation.size() + 1);
  }
  std::string out;
  PutWord(out, 0x950412de, bigEndian);
  PutWord(out, 0, bigEndian);
  PutWord(out, count, bigEndian);
  PutWord(out, originals, bigEndian);
  PutWord(out, translations, bigEndian);
  PutWord(out, 0, bigEndian);  // no hash table
  PutWord(out, 0, bigEndian);
  return out + originalTable + translationTable + strings;
}

inline const char* kUtf8Header = "Content-Type: text/plain; charset=UTF-8\n";

}  // namespace banvero::test
