#pragma once
// A GNU gettext MO catalogue: English texts to their translations. Either
// byte order is read; every offset and length is checked, and a damaged file
// or one declaring a character set other than UTF-8 loads nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace banvero {

inline constexpr std::size_t kMaxCatalogueBytes = 16u * 1024u * 1024u;

class TMoCatalogue {
 public:
  // False (and an empty catalogue) when the file is missing, too large or damaged.
  bool LoadFile(const std::string& path);
  bool LoadBytes(std::string_view bytes);

  // The translation, or nullptr when the text has none (an empty
  // translation counts as none). For plural entries the singular is the key
  // and the first form the translation.
  const std::string* Find(std::string_view english) const;
  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

 private:
  std::unordered_map<std::string, std::string> entries_;
};

}  // namespace banvero
