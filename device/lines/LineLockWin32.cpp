/*
 * Takes an exclusive lock on a line through a lock file that also carries a note saying who holds
 * it. TryTake opens or creates the file and tries to lock one byte without waiting. If that
 * succeeds it writes the caller's name as the note; on a conflict it reads the note the holder
 * left. The returned object owns the file handle, and its destructor empties the note before it
 * unlocks and closes.
 */
#include <windows.h>

#include "device/lines/LineLock.h"
#include "device/lines/LineSharing.h"

namespace banvero {

namespace {

// The byte range locked lies beyond the note, so those who wait can still read it.
constexpr DWORD kLockOffsetHigh = 1;

std::wstring Wide(const std::string& text) {
  // With no buffer the call just returns the number of UTF-16 units needed; the length is given
  // explicitly, so no terminator is counted.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string ReadHolder(HANDLE file) {
  char text[TLineLock::kMaxHolderText] = {};
  DWORD got = 0;
  OVERLAPPED at{};
  if (!::ReadFile(file, text, sizeof text, &got, &at)) return {};
  return TLineLock::HolderText(std::string(text, got));
}

}  // namespace

std::unique_ptr<TLineLock> TLineLock::TryTake(const std::string& folder, const std::string& key,
                                              const std::string& self, std::string& holder, std::string& error) {
  holder.clear();
  error.clear();
  const std::string name = FileFor(folder, key);
  // Sharing for read and write lets a second program open the file while it is held, so a conflict
  // shows at the lock and the note stays readable. The reparse flag opens a link itself, not its
  // target.
  const HANDLE file = ::CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = name + ": cannot be opened (error " + std::to_string(::GetLastError()) + ")";
    return nullptr;
  }
  OVERLAPPED range{};
  range.OffsetHigh = kLockOffsetHigh;
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    // The code is saved first, because the calls below can overwrite the last error.
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) holder = ReadHolder(file);
    else error = name + ": cannot be locked (error " + std::to_string(code) + ")";
    ::CloseHandle(file);
    return nullptr;
  }
  // Cut to the size of the buffer ReadHolder reads into.
  const std::string text = self.substr(0, kMaxHolderText);
  DWORD written = 0;
  OVERLAPPED at{};
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, &at);
  ::SetFilePointer(file, static_cast<LONG>(text.size()), nullptr, FILE_BEGIN);
  ::SetEndOfFile(file);
  return std::unique_ptr<TLineLock>(new TLineLock(reinterpret_cast<long long>(file)));
}

TLineLock::~TLineLock() {
  // The note is emptied while the lock is still held; after the unlock it could already be the
  // next holder's.
  const auto file = reinterpret_cast<HANDLE>(handle_);
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  ::SetEndOfFile(file);
  OVERLAPPED range{};
  range.OffsetHigh = kLockOffsetHigh;
  ::UnlockFileEx(file, 0, 1, 0, &range);
  ::CloseHandle(file);
}

}  // namespace banvero

namespace banvero {

std::string LineHolderName(const std::string& program) {
  return program + " (pid " + std::to_string(::GetCurrentProcessId()) + ")";
}

}  // namespace banvero
