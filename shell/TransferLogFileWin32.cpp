/*
 * Supplies the Windows side of the log: appending a finished line, and the local offset from UTC
 * that LogTimeText prints.
 */
#include "shell/TransferLogFile.h"

#include <windows.h>

#include <filesystem>

#include "core/LocalTime.h"
#include "shell/UserFolders.h"

namespace banvero {

bool AppendLogLine(const std::string& path, const std::string& line, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) MakeFolders(parent.string());
  // Append-only access puts every write at the end; the lock keeps the line
  // whole against another process's line.
  const HANDLE file = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot write the transfer log " + path + " (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  OVERLAPPED whole{};
  const bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  DWORD written = 0;
  // A short write counts as a failure too, even though the call itself succeeded.
  const bool ok = ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) != 0 &&
                  written == line.size();
  // Fetched before the cleanup calls, which may overwrite the thread's last error.
  const DWORD saved = ::GetLastError();
  if (locked) ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  ::CloseHandle(file);
  if (!ok) error = "cannot write the transfer log " + path + " (error " + std::to_string(saved) + ")";
  return ok;
}

long UtcOffsetSeconds(std::time_t when) {
  std::tm local{};
  if (!LocalCalendar(when, local)) return 0;
  // _mkgmtime reads the local calendar fields as if they were UTC, so the difference is the
  // offset: 12:00 local at 10:00 UTC gives 7200.
  return static_cast<long>(::_mkgmtime(&local) - when);
}

}  // namespace banvero
