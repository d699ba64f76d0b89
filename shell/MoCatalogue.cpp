/*
 * Reads a gettext MO file into a hash map from English text to translation. LoadFile fetches the
 * bytes and LoadBytes checks the header, then walks the two parallel string tables, where entry i
 * of one translates entry i of the other. Reads go through TMoReader, which hides the byte order
 * and answers nullopt outside the data. Both loaders empty the catalogue first, so a failed load
 * also drops what was loaded before.
 */
#include "shell/MoCatalogue.h"

#include <optional>
#include <vector>

#include "core/FileIO.h"

namespace banvero {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
constexpr std::size_t kHeaderBytes = 20;

// Reverses the four bytes: 0x12345678 becomes 0x78563412.
std::uint32_t Swap(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Reads 32-bit words of the file in its own byte order, with bounds checks.
class TMoReader {
 public:
  TMoReader(std::string_view bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

  std::optional<std::uint32_t> Word(std::uint64_t offset) const {
    if (offset + 4 > bytes_.size()) return std::nullopt;
    std::uint32_t v = 0;
    // Starts at the highest byte, so the bytes 01 02 03 04 give 0x04030201 on a host of either
    // byte order.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[offset + i]);
    return swapped_ ? Swap(v) : v;
  }

  // String i of the table at tableOffset (length and offset pairs).
  std::optional<std::string_view> String(std::uint32_t tableOffset, std::uint32_t i) const {
    // The 64-bit factor keeps a large table offset or index from wrapping round to a place inside
    // the file.
    const std::uint64_t entry = tableOffset + 8ull * i;
    const auto length = Word(entry);
    const auto offset = Word(entry + 4);
    if (!length || !offset || std::uint64_t{*offset} + *length > bytes_.size()) return std::nullopt;
    return bytes_.substr(*offset, *length);
  }

 private:
  std::string_view bytes_;
  bool swapped_;
};

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The header entry's "charset=" value, lower-cased; empty when not declared.
std::string DeclaredCharset(std::string_view header) {
  const std::size_t at = header.find("charset=");
  if (at == std::string_view::npos) return {};
  std::string charset;
  // Skips the eight characters of "charset=" itself.
  for (std::size_t i = at + 8; i < header.size() && header[i] != '\n' && header[i] != ';' && header[i] != ' '; ++i) {
    charset += Lower(header[i]);
  }
  return charset;
}

}  // namespace

bool TMoCatalogue::LoadFile(const std::string& path) {
  entries_.clear();
  std::vector<std::uint8_t> bytes;
  if (ReadWholeFile(path, kMaxCatalogueBytes, bytes) != TReadResult::Ok) return false;
  return LoadBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool TMoCatalogue::LoadBytes(std::string_view bytes) {
  entries_.clear();
  if (bytes.size() < kHeaderBytes) return false;
  const auto magic = TMoReader(bytes, false).Word(0);
  if (magic != kMagic && magic != kSwappedMagic) return false;
  const TMoReader reader(bytes, magic == kSwappedMagic);
  const auto revision = reader.Word(4);
  const auto count = reader.Word(8);
  const auto originals = reader.Word(12);
  const auto translations = reader.Word(16);
  // The upper 16 bits are the major revision; 0 and 1 are accepted with any minor one.
  if (!revision || (*revision >> 16) > 1 || !count || !originals || !translations) return false;
  // Each entry needs 8 bytes in each table, so a count the file cannot hold is damage.
  if (std::uint64_t{*count} * 16 > bytes.size()) return false;
  // Filled apart from entries_, so damage found halfway leaves the catalogue empty instead of
  // partly loaded.
  std::unordered_map<std::string, std::string> entries;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto original = reader.String(*originals, i);
    const auto translation = reader.String(*translations, i);
    if (!original || !translation) return false;
    // The empty original marks the header entry; it is checked for its charset but not stored, so
    // Find("") gives nullptr.
    if (original->empty()) {
      const std::string charset = DeclaredCharset(*translation);
      if (!charset.empty() && charset != "utf-8" && charset != "utf8") return false;
      continue;
    }
    // Plural forms are separated by zero bytes, so only the part up to the first one is kept. If
    // an original occurs twice, emplace keeps the earlier translation.
    const std::string_view first = UpToZero(*translation);
    if (!first.empty()) entries.emplace(UpToZero(*original), first);
  }
  entries_ = std::move(entries);
  return true;
}

// The pointer refers into the map and is valid until the next load or the end of the catalogue.
const std::string* TMoCatalogue::Find(std::string_view english) const {
  const auto found = entries_.find(std::string(english));
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace banvero
