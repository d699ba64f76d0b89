/*
 * Keeps a settings text as a list of lines, each with its own line ending, so that Content gives
 * untouched lines back byte for byte. There is no index: Find and Set parse the lines anew through
 * FindEntry. Set rewrites the line of an existing key, adds a line to an existing section, or
 * appends a new section. It does not check its arguments, so a caller with free text has to ask
 * the IsValidProfile functions first.
 */
#include "shell/ProfileText.h"

#include <algorithm>

namespace banvero {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds ASCII letters only; the bytes of other UTF-8 letters must match exactly.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

std::string_view Unquote(std::string_view value) {
  // Only a matching pair goes, and one layer of it; a lone quote character stays because of the
  // size test.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The length is given because a plain literal would end at its zero and leave that character out
// of the search.
bool HasLineBreakOrZero(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool IsTrimmed(std::string_view text) { return Trim(text).size() == text.size(); }

}  // namespace

TProfileText::TProfileText(std::string_view content) {
  while (!content.empty()) {
    const std::size_t newline = content.find('\n');
    if (newline == std::string_view::npos) {
      // An empty ending marks a last line without a newline; Insert relies on it. Content that
      // ends in a newline adds no empty line here.
      lines_.push_back({std::string(content), ""});
      break;
    }
    std::string_view text = content.substr(0, newline);
    const bool crlf = !text.empty() && text.back() == '\r';
    if (crlf) text.remove_suffix(1);
    lines_.push_back({std::string(text), crlf ? "\r\n" : "\n"});
    content.remove_prefix(newline + 1);
  }
}

TProfileText::TParsed TProfileText::Parse(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';') return {};
  if (trimmed.front() == '[') {
    std::string_view inner = trimmed.substr(1);
    // The last bracket closes the name, so "[a]b] x" gives "a]b"; without one the rest of the line
    // is the name.
    const std::size_t close = inner.rfind(']');
    if (close != std::string_view::npos) inner = inner.substr(0, close);
    return {TKind::Section, Trim(inner), {}};
  }
  // The first equals sign splits, so "a=b=c" is key "a" with value "b=c".
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return {};
  return {TKind::Entry, Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

std::size_t TProfileText::FindEntry(std::string_view section, std::string_view key, std::size_t& sectionLine) const {
  sectionLine = std::string::npos;
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const TParsed parsed = Parse(lines_[i].text);
    if (parsed.kind == TKind::Section) {
      inSection = SameName(parsed.name, section);
      // Remembers the first section of that name, also when the key is not found, so Set knows
      // where to add it. The search goes on through later sections of the same name.
      if (inSection && sectionLine == std::string::npos) sectionLine = i;
    } else if (parsed.kind == TKind::Entry && inSection && SameName(parsed.name, key)) {
      return i;
    }
  }
  return std::string::npos;
}

std::optional<std::string> TProfileText::Find(std::string_view section, std::string_view key) const {
  std::size_t sectionLine = 0;
  const std::size_t entry = FindEntry(section, key, sectionLine);
  if (entry == std::string::npos) return std::nullopt;
  return std::string(Unquote(Parse(lines_[entry].text).value));
}

std::size_t TProfileText::EndOfSection(std::size_t sectionLine) const {
  // With "[A]", "k=1", a blank line and "[B]" at 0 to 3, end runs to 3 and steps back to 2. It
  // stays above sectionLine, even if the section is empty.
  std::size_t end = sectionLine + 1;
  while (end < lines_.size() && Parse(lines_[end].text).kind != TKind::Section) ++end;
  // New keys go after the section's last non-blank line, before the blank
  // lines that usually separate it from the next section.
  while (end > sectionLine + 1 && Trim(lines_[end - 1].text).empty()) --end;
  return end;
}

std::string TProfileText::DefaultEnding() const {
  for (const TLine& line : lines_) {
    if (!line.ending.empty()) return line.ending;
  }
  return "\n";
}

void TProfileText::Insert(std::size_t position, std::string text) {
  const std::string ending = DefaultEnding();
  // Without this the new text would run on from an unterminated last line.
  if (position > 0 && lines_[position - 1].ending.empty()) lines_[position - 1].ending = ending;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(position), TLine{std::move(text), ending});
}

void TProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::size_t sectionLine = 0;
  const std::size_t entry = FindEntry(section, key, sectionLine);
  if (entry != std::string::npos) {
    // Keep the key as the file spells it.
    const std::string storedKey(Parse(lines_[entry].text).name);
    lines_[entry].text = storedKey + "=" + std::string(value);
    return;
  }
  const std::string line = std::string(key) + "=" + std::string(value);
  if (sectionLine != std::string::npos) {
    Insert(EndOfSection(sectionLine), line);
    return;
  }
  // A blank line sets the new section apart, unless the file is empty or already ends in one:
  // "a=1" becomes "a=1", "", "[S]", "k=v".
  if (!lines_.empty() && !Trim(lines_.back().text).empty()) Insert(lines_.size(), "");
  Insert(lines_.size(), "[" + std::string(section) + "]");
  Insert(lines_.size(), line);
}

std::string TProfileText::Content() const {
  std::string out;
  for (const TLine& line : lines_) {
    out += line.text;
    out += line.ending;
  }
  return out;
}

bool IsValidProfileSection(std::string_view section) {
  return !HasLineBreakOrZero(section) && section.find(']') == std::string_view::npos && IsTrimmed(section);
}

bool IsValidProfileKey(std::string_view key) {
  // Each test matches a way Parse would misread the line: an equals sign moves the split, a
  // leading bracket makes a section, a semicolon a comment, and outer blanks are trimmed off.
  return !key.empty() && !HasLineBreakOrZero(key) && key.find('=') == std::string_view::npos &&
         key.front() != '[' && key.front() != ';' && IsTrimmed(key);
}

std::string CutProfileValue(std::string value, std::size_t maxBytes) {
  const std::size_t zero = value.find('\0');
  if (zero != std::string::npos) value.resize(zero);
  if (value.size() <= maxBytes) return value;
  std::size_t cut = maxBytes;
  std::size_t back = 0;
  // value[cut] is the first byte dropped; while it is a UTF-8 continuation byte, the cut would
  // split a character. "aé" is 61 C3 A9: with maxBytes 2 the cut moves from A9 to C3 and leaves
  // "a".
  while (back < 3 && cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
    --cut;
    ++back;
  }
  // A UTF-8 character has at most three continuation bytes, so a fourth means other data, which is
  // cut at the plain limit.
  if (back == 3 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) cut = maxBytes;
  value.resize(cut);
  return value;
}

bool IsValidProfileValue(std::string_view value) { return !HasLineBreakOrZero(value); }

}  // namespace banvero
