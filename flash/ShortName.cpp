#include "flash/ShortName.h"

#include <algorithm>
#include <cstring>

#include "core/CodePage.h"

namespace banvero {

namespace {

bool ValidShortChar(unsigned char c) {
  if (c >= 0x80) return true;  // national letters of the code page
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return c != 0 && std::strchr("$%'-_@~`!(){}^#&", c) != nullptr;
}

// Drops blanks (and dots, for the base), upper-cases, replaces what a short
// name cannot hold by '_', and keeps at most `limit` characters.
std::string CleanPart(const std::string& part, bool dropDots, std::size_t limit) {
  std::string out;
  for (unsigned char c : part) {
    if (out.size() == limit) break;
    if (c == ' ' || (dropDots && c == '.')) continue;
    out += static_cast<char>(ValidShortChar(c) ? UpperCase1251(c) : '_');
  }
  return out;
}

}  // namespace

unsigned char UpperCase1251(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0xE0) return static_cast<unsigned char>(c - 0x20);  // а..я
  if (c == 0xB8) return 0xA8;                                   // ё
  return c;
}

bool FitsShortForm(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) return false;
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char c : base + ext) {
    if (!ValidShortChar(c)) return false;
  }
  return true;
}

namespace {

std::string UpperName(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(UpperCase1251(static_cast<unsigned char>(c)));
  return out;
}

bool IsTaken(const std::vector<std::string>& taken, const std::string& name) {
  const std::string wanted = UpperName(name);
  for (const std::string& other : taken) {
    if (UpperName(other) == wanted) return true;
  }
  return false;
}

}  // namespace

namespace {

// The numbered form with this number (the base cut so that it stays within
// eight characters).
std::string Numbered(const std::string& base, const std::string& suffix, int number) {
  const std::string tail = "~" + std::to_string(number);
  return base.substr(0, std::min<std::size_t>(base.size(), 8 - tail.size())) + tail + suffix;
}

// The base and the ".EXT" a long name's short forms are made of; false for a
// name that is kept as it is.
bool ShortParts(const std::string& path, std::string& base, std::string& suffix) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = Utf8ToWin1251(slash == std::string::npos ? path : path.substr(slash + 1));
  if (FitsShortForm(name)) return false;
  std::string trimmed = name;
  trimmed.erase(0, trimmed.find_first_not_of('.'));  // leading dots go
  const std::size_t dot = trimmed.find_last_of('.');
  base = CleanPart(trimmed.substr(0, dot), true, 6);
  const std::string ext = dot == std::string::npos ? std::string() : CleanPart(trimmed.substr(dot + 1), true, 3);
  if (base.empty()) base = "_";
  suffix = ext.empty() ? "" : "." + ext;
  return true;
}

}  // namespace

bool IsNumberedShortNameOf(const std::string& path, const std::string& stored) {
  std::string base;
  std::string suffix;
  if (!ShortParts(path, base, suffix)) return false;
  const std::size_t tilde = stored.rfind('~');
  if (tilde == std::string::npos) return false;
  std::size_t end = tilde + 1;
  while (end < stored.size() && end - tilde <= 7 && stored[end] >= '0' && stored[end] <= '9') ++end;
  if (end == tilde + 1 || stored[tilde + 1] == '0') return false;
  return stored == Numbered(base, suffix, std::stoi(stored.substr(tilde + 1, end - tilde - 1)));
}

std::string ShortFileName(const std::string& path, const std::vector<std::string>& taken) {
  std::string base;
  std::string suffix;
  if (!ShortParts(path, base, suffix)) {
    const std::size_t slash = path.find_last_of('/');
    return Utf8ToWin1251(slash == std::string::npos ? path : path.substr(slash + 1));
  }
  std::string candidate;
  for (int number = 1; number <= 9999999; ++number) {
    candidate = Numbered(base, suffix, number);
    if (!IsTaken(taken, candidate)) return candidate;
  }
  return candidate;  // every number taken: the duplicate test refuses it
}

}  // namespace banvero
