// File access through the Win32 file API. Narrow paths are in the process's
// code page, as std::filesystem and the C library take them on this platform.
#include "FileIO.h"

#include "core/RegularFile.h"

#include <windows.h>

#include <atomic>
#include <filesystem>

namespace banvero {

namespace {

class TFileHandle {
 public:
  explicit TFileHandle(HANDLE handle) : handle_(handle) {}
  ~TFileHandle() {
    if (Valid()) ::CloseHandle(handle_);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  // Closes now; false when the system reports that the close failed.
  bool Close() {
    const bool ok = !Valid() || ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

std::string ResolveTarget(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    if (!error) return resolved.string();
  }
  return path;
}

// A fresh name beside the target that no other writer uses at the same time.
std::string TemporaryName(const std::filesystem::path& folder, const std::string& fileName, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const unsigned long tag = (::GetCurrentProcessId() << 12) ^ (counter++ << 4) ^ attempt;
  return (folder / ("." + fileName + "." + std::to_string(tag))).string();
}

}  // namespace

TReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
  out.clear();
  // Directories cannot be opened without backup semantics, so they fail here.
  TFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return TReadResult::CannotOpen;
  LARGE_INTEGER size{};
  if (::GetFileType(file.Get()) == FILE_TYPE_DISK && ::GetFileSizeEx(file.Get(), &size) &&
      static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
    return TReadResult::TooLarge;
  }
  std::uint8_t buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
      // A pipe whose writer has finished ends this way.
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;
      out.clear();
      return TReadResult::CannotOpen;
    }
    if (got == 0) break;
    if (out.size() + got > maxBytes) {
      out.clear();
      return TReadResult::TooLarge;
    }
    out.insert(out.end(), buffer, buffer + got);
  }
  return TReadResult::Ok;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, bool flush) {
  const std::string target = ResolveTarget(path);
  const std::filesystem::path targetPath(target);
  if (!WriteTargetProblem(target).empty()) return false;
  // A file marked read-only is not replaced behind the user's back.
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  const std::filesystem::path folder =
      targetPath.has_parent_path() ? targetPath.parent_path() : std::filesystem::path(".");
  std::string temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = TemporaryName(folder, targetPath.filename().string(), attempt);
    created = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  TFileHandle file(created);
  if (!file.Valid()) return false;
  bool ok = WriteAll(file.Get(), static_cast<const std::uint8_t*>(data), size) &&
            (!flush || ::FlushFileBuffers(file.Get()) != 0);
  ok = file.Close() && ok;
  const DWORD replace = MOVEFILE_REPLACE_EXISTING | (flush ? MOVEFILE_WRITE_THROUGH : 0);
  if (ok && ::MoveFileExA(temporary.c_str(), target.c_str(), replace)) return true;
  ::DeleteFileA(temporary.c_str());
  return false;
}

// The per-user folders are private by their access lists; no mode to narrow.
bool WritePrivateFileAtomically(const std::string& path, const void* data, std::size_t size) {
  return WriteFileAtomically(path, data, size);
}

bool FlushFileSystemOf(const std::string& path) {
  // Only a volume handle flushes the whole file system, and opening one needs
  // administrator rights; without them the flush is reported as not done.
  std::error_code error;
  const std::string root = std::filesystem::absolute(path, error).root_name().string();
  if (error || root.size() != 2 || root[1] != ':') return false;
  TFileHandle volume(::CreateFileA(("\\\\.\\" + root).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
  return volume.Valid() && ::FlushFileBuffers(volume.Get()) != 0;
}

}  // namespace banvero
