/*
 * Keeps a module image in a disk file through Win32 calls, where the sharing mode given to
 * CreateFileA does the work of a lock. The handle stays open for the object's life, and that alone
 * keeps others out. Reads and writes pass their offset in an OVERLAPPED structure, and failures
 * become readable text through SystemText().
 */
#include "flash/ImageFile.h"

#include <windows.h>

namespace banvero {

namespace {

HANDLE H(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string SystemText(DWORD code) {
  char text[256] = {};
  // Inserts are ignored because there are no arguments to fill placeholders in a system message.
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
  std::string message(text, length);
  // System messages end in a full stop and a line break; these are cut so the text fits inside a
  // longer message: "Access is denied." becomes "Access is denied".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "system error " + std::to_string(code) : message;
}

// Splits the offset into two 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

}  // namespace

TImageFile::~TImageFile() {
  if (IsOpen()) ::CloseHandle(H(handle_));
}

// Compares with -1, the value of INVALID_HANDLE_VALUE and of a new object, and not by sign as a
// descriptor would be.
bool TImageFile::IsOpen() const { return handle_ != -1; }

bool TImageFile::Open(const std::string& path, std::string& error, bool readOnly) {
  // A writer shares the image with nobody; readers share it with readers
  // only, as the lock does elsewhere.
  const HANDLE file = readOnly ? ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr)
                               : ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Read at once, before another system call can replace the code.
    const DWORD code = ::GetLastError();
    if (code == ERROR_SHARING_VIOLATION) {
      error = "module image " + path + " is in use by another program";
    } else if (readOnly && (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)) {
      error = "module image " + path + " does not exist";
    } else {
      error = "cannot open module image " + path + ": " + SystemText(code);
    }
    return false;
  }
  // Stored before the checks, so the destructor closes the handle also when they fail.
  handle_ = reinterpret_cast<std::intptr_t>(file);
  LARGE_INTEGER size{};
  // A name such as a console or serial device can be opened too, so the type is checked before the
  // size is used.
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) {
    error = "module image " + path + " is not a regular file";
    return false;
  }
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  return true;
}

namespace {

// Asks for no read or write access, so an image held exclusively by another handle can still be
// identified. FILE_FLAG_BACKUP_SEMANTICS is what lets a directory be opened.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  return known;
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  // File indexes are unique only within a volume, so the volume serial number has to match as
  // well.
  return FileIdentity(a, first) && FileIdentity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// Sharing with nobody makes the open fail if another handle reads or writes the file, even one
// that shares reading. Any other failure, such as a missing file, counts as not held.
bool IsFileHeld(const std::string& path) {
  const HANDLE file =
      ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

bool TImageFile::ReadAt(std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    OVERLAPPED where = At(offset);
    DWORD done = 0;
    // One call takes a 32-bit count, so large requests go in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three rounds.
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!::ReadFile(H(handle_), data, chunk, &done, &where)) {
      lastError_ = SystemText(::GetLastError());
      return false;
    }
    if (done == 0) {
      lastError_ = "the file ended early";
      return false;
    }
    data += done;
    size -= done;
    offset += done;
  }
  return true;
}

bool TImageFile::WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    OVERLAPPED where = At(offset);
    DWORD done = 0;
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    // A write that reports success but moves 0 bytes is treated as a failure, since the loop would
    // otherwise never end.
    if (!::WriteFile(H(handle_), data, chunk, &done, &where) || done == 0) {
      lastError_ = SystemText(::GetLastError());
      return false;
    }
    data += done;
    size -= done;
    offset += done;
  }
  return true;
}

}  // namespace banvero
