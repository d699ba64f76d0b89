#include "shell/sIni.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/FileIO.h"
#include "core/RegularFile.h"
#include "shell/FileWriteLock.h"
#include "shell/ProfileInteger.h"
#include "shell/ProfileText.h"

namespace banvero {

namespace {

// What a settings file must be: a regular file of this user's (or root's)
// that no one else may write, not reached through a link.
constexpr TRegularFileRules kSettingsRules = kOwnFileRules;

// Whole file as text; nullopt when it cannot be read, is too large or is not
// a regular file of its own (a link, a FIFO, a device).
std::optional<std::string> ReadProfile(const std::string& path) {
  TRegularFileRead read = ReadRegularFile(path, kMaxSettingsFileBytes, kSettingsRules);
  if (!read.ok) return std::nullopt;
  return std::move(read.content);
}

bool CanReplace(const std::string& path) {
  if (::access(path.c_str(), F_OK) != 0) return errno == ENOENT;
  return ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

std::string SettingsFileProblem(const std::string& path) {
  const std::string problem = RegularFileProblem(path, kSettingsRules);
  return problem.empty() ? "" : "the settings file is not used: " + problem;
}

TsIni::TsIni(std::string fileName) : fileName_(std::move(fileName)) {}

const std::string& TsIni::FileName() const { return fileName_; }

std::string TsIni::ReadString(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const {
  const std::optional<std::string> content = ReadProfile(fileName_);
  if (!content) return defaultValue;
  std::optional<std::string> value = TProfileText(*content).Find(section, key);
  return value ? CutProfileValue(std::move(*value), kMaxSettingsValue) : defaultValue;
}

int TsIni::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
  const std::optional<std::int32_t> value = ParseProfileInteger(ReadString(section, key, ""));
  return value ? *value : defaultValue;
}

bool TsIni::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  if (!IsValidProfileSection(section) || !IsValidProfileKey(key) || !IsValidProfileValue(value)) return false;
  // The default with "$" appended can never equal the value itself.
  if (ReadString(section, key, value + "$") == value) return true;
  if (!CanReplace(fileName_) || !SettingsFileProblem(fileName_).empty()) return false;
  const TFileWriteLock lock(fileName_);
  if (!lock.Held()) return false;
  const std::optional<std::string> content = ReadProfile(fileName_);
  if (!content) return false;
  TProfileText text(*content);
  text.Set(section, key, value);
  const std::string updated = text.Content();
  return WritePrivateFileAtomically(fileName_, updated.data(), updated.size());
}

bool TsIni::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

}  // namespace banvero
