/*
 * Stores programs as files named by the SHA-256 of their bytes, so equal programs share one file
 * and damage shows on reading. Storing first tries to load the entry and writes only when that
 * fails. For cleaning up, ReferencedContent gathers the hashes still named in the transfer log,
 * and CollectContent deletes the entries outside that set. The caller must not collect after a
 * failed log read, because the set would lack hashes still in use.
 */
#include "shell/ContentStore.h"

#include <filesystem>

#include "core/Codec.h"
#include "core/FileIO.h"
#include "core/RegularFile.h"
#include "shell/Sha256.h"
#include "shell/TransferLog.h"
#include "shell/UserFolders.h"

namespace banvero {

namespace {

// A program is a string file; nothing larger is ever stored or loaded.
constexpr std::size_t kMaxContentBytes = kMaxStringFileSize;

// Upper-case digits are refused, so a hash has exactly one valid file name.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The folder, made when missing, and refused when it is a link or another user's.
bool UsableFolder(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "no folder for the program store (no home folder)";
    return false;
  }
  MakeFolders(folder);
  // Checked after MakeFolders, so that a folder just created and one found in place pass the same
  // test.
  if (std::string problem = OwnFolderProblem(folder); !problem.empty()) {
    error = "cannot use the program store: " + problem;
    return false;
  }
  return true;
}

std::string EntryPath(const std::string& folder, const std::string& sha256) {
  return (std::filesystem::path(folder) / sha256).string();
}

}  // namespace

std::string ContentStoreFolder() {
  const std::string folder = StateFolder();
  return folder.empty() ? folder : folder + "programs/";
}

bool IsContentName(const std::string& text) {
  if (text.size() != 64) return false;
  for (const char c : text)
    if (!IsHexDigit(c)) return false;
  return true;
}

bool StoreContent(const std::string& folder, const std::vector<std::uint8_t>& bytes, std::string& sha256,
                  std::string& error) {
  // Set before any check, so the caller has the hash even when storing fails.
  sha256 = Sha256Hex(bytes.data(), bytes.size());
  if (bytes.size() > kMaxContentBytes) {
    error = "the program is larger than any string file; not stored";
    return false;
  }
  if (!UsableFolder(folder, error)) return false;
  // An intact entry is the same bytes: the hash names them.
  if (std::vector<std::uint8_t> kept; LoadContent(folder, sha256, kept, error)) return true;
  // Reached when the entry is missing, unreadable or damaged; in the last case the write replaces
  // it with the right bytes.
  const std::string path = EntryPath(folder, sha256);
  if (!WritePrivateFileAtomically(path, bytes.data(), bytes.size())) {
    error = "cannot store the program: " + CannotWriteText(path);
    return false;
  }
  // The failed LoadContent above left its reason in error, which no longer applies after a
  // successful write.
  error.clear();
  return true;
}

bool LoadContent(const std::string& folder, const std::string& sha256, std::vector<std::uint8_t>& bytes,
                 std::string& error) {
  // Checked before the path is built: 64 hex digits can hold neither a separator nor "..", so the
  // entry stays inside the folder.
  if (!IsContentName(sha256)) {
    error = "\"" + sha256 + "\" is no SHA-256";
    return false;
  }
  const std::string path = EntryPath(folder, sha256);
  const TRegularFileRead file = ReadRegularFile(path, kMaxContentBytes, kOwnFileRules);
  if (!file.ok) {
    error = file.missing ? "the program " + sha256 + " is not in the store" : file.error;
    return false;
  }
  bytes.assign(file.content.begin(), file.content.end());
  if (Sha256Hex(bytes.data(), bytes.size()) != sha256) {
    error = "the stored program " + path + " is damaged (its bytes no longer match its name)";
    // Cleared so that a caller who ignores the result does not get the damaged bytes.
    bytes.clear();
    return false;
  }
  return true;
}

TContentCollection CollectContent(const std::string& folder, const std::set<std::string>& keep) {
  TContentCollection result;
  std::error_code code;
  // A store that was never created is a success with zero counts; unlike storing, collecting does
  // not make the folder.
  if (!std::filesystem::exists(folder, code)) {
    result.ok = true;
    return result;
  }
  if (std::string problem = OwnFolderProblem(folder); !problem.empty()) {
    result.error = "cannot use the program store: " + problem;
    return result;
  }
  std::filesystem::directory_iterator entries(folder, code);
  if (code) {
    result.error = "cannot list the program store " + folder + ": " + code.message();
    return result;
  }
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // Only names of the store's own form are candidates for deletion.
    if (!IsContentName(name)) continue;
    if (keep.count(name) != 0) {
      ++result.kept;
      continue;
    }
    // The size is read while the entry still exists; anything but a regular file counts as 0
    // bytes.
    const auto size = entry.is_regular_file(code) ? entry.file_size(code) : 0;
    // remove() takes a link itself away, never what it points to.
    if (!std::filesystem::remove(entry.path(), code) || code) {
      result.error = "cannot remove " + entry.path().string() + ": " + code.message();
      // Stops at the first entry that cannot be removed; ok stays false, but the counts still tell
      // what was done until then.
      return result;
    }
    ++result.removed;
    result.removedBytes += code ? 0 : size;
  }
  result.ok = true;
  return result;
}

bool ReferencedContent(const std::string& logPath, std::time_t since, std::set<std::string>& hashes,
                       std::string& error) {
  const TTransferLogRead log = ReadTransferLog(logPath, TTransferLogFilter{});
  if (!log.ok) {
    // The set is left as it was, so an empty result here does not mean that nothing is referenced.
    error = log.error;
    return false;
  }
  for (const TTransferRecord& record : log.records) {
    // Records without a hash refer to no stored program.
    if (record.sha256.empty()) continue;
    std::time_t when = 0;
    // A record timed exactly at since still counts. Hashes are added to what the set already
    // holds, and repeated ones collapse into one.
    if (!ParseLogTime(record.time, when) || when >= since) hashes.insert(record.sha256);
  }
  return true;
}

}  // namespace banvero
