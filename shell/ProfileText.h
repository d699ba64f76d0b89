#pragma once
// The text of a settings file in the private-profile layout: "[Section]" lines
// followed by "key=value" lines. Lookups follow the profile reader's rules
// (section and key names without regard to ASCII letter case, blanks around
// names and values trimmed, one pair of enclosing quotes removed). Edits change
// or add exactly one line and keep every other line, with its own line ending,
// as it was.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace banvero {

class TProfileText {
 public:
  explicit TProfileText(std::string_view content);

  // The value of the key in the first section of that name that holds it.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // Replaces the key's line, or adds the key to the section, or adds the
  // section with the key at the end. Names and value must already be valid
  // (IsValidProfileName / IsValidProfileValue).
  void Set(std::string_view section, std::string_view key, std::string_view value);

  std::string Content() const;

 private:
  struct TLine {
    std::string text;    // without its line ending
    std::string ending;  // "\n", "\r\n" or "" for a last line without one
  };
  enum class TKind { Other, Section, Entry };
  struct TParsed {
    TKind kind = TKind::Other;
    std::string_view name;   // section name or key
    std::string_view value;  // raw value of an entry, trimmed
  };

  static TParsed Parse(std::string_view line);
  // Index of the first matching entry line, or npos; sectionLine gets the
  // first matching section header (npos when there is none).
  std::size_t FindEntry(std::string_view section, std::string_view key, std::size_t& sectionLine) const;
  std::size_t EndOfSection(std::size_t sectionLine) const;
  std::string DefaultEnding() const;
  void Insert(std::size_t position, std::string text);

  std::vector<TLine> lines_;
};

// Section and key names that can be written without breaking the file's layout.
bool IsValidProfileSection(std::string_view section);
bool IsValidProfileKey(std::string_view key);
// A value that stays one line (no CR, LF or zero byte).
bool IsValidProfileValue(std::string_view value);

// A value as a read returns it: cut at a zero byte and to at most maxBytes,
// without splitting a UTF-8 sequence.
std::string CutProfileValue(std::string value, std::size_t maxBytes);

}  // namespace banvero
