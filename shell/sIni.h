#pragma once
// TsIni: the settings store over one INI file. It keeps no cache: every call
// reads or writes the file at once, so any number of stores on one path (the
// editor's, a plug-in's, another process's) see the same values.
#include <string>

#include "core/SettingsSource.h"

namespace banvero {

// Longest value a read returns; longer values are cut.
inline constexpr std::size_t kMaxSettingsValue = 2047;
// A settings file larger than this is not read (defaults) and not rewritten.
inline constexpr std::size_t kMaxSettingsFileBytes = 16u * 1024u * 1024u;

// Why the settings file at `path` is not used (read as missing, never
// written): not a regular file, a symbolic link, another user's file or one
// that others may write. The message names the file and the fix. "" when
// usable or missing.
std::string SettingsFileProblem(const std::string& path);

class TsIni : public TSettingsSource {
 public:
  explicit TsIni(std::string fileName);

  const std::string& FileName() const;

  // The key's value (blanks and enclosing quotes removed, at most
  // kMaxSettingsValue bytes), or the default when the file, the section or
  // the key is missing.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const override;
  // Decimal with sign, "$" or "0x" hexadecimal; anything else gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const override;

  // Writes only when the stored value differs (letter case counts). The file
  // is replaced atomically under an advisory lock, keeping all its other
  // lines. False when the file cannot be written or a name or the value would
  // break the file's layout (line breaks, "]" in a section, "=" in a key).
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& key, int value);

 private:
  std::string fileName_;
};

}  // namespace banvero
