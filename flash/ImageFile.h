#pragma once
// The simulated module's image file: opened (or created) for reading and
// writing and held exclusively, so one program at a time drives a module, as
// with the real port; or opened read-only, never created, and shared with
// other readers only. Reads and writes go to explicit offsets.
#include <cstddef>
#include <cstdint>
#include <string>

namespace banvero {

class TImageFile {
 public:
  TImageFile() = default;
  ~TImageFile();
  TImageFile(const TImageFile&) = delete;
  TImageFile& operator=(const TImageFile&) = delete;

  // Opens or creates the file (with `readOnly` only opens an existing one);
  // false with a readable `error` (naming the file) on failure.
  bool Open(const std::string& path, std::string& error, bool readOnly = false);
  bool IsOpen() const;
  // The file's size in bytes when it was opened.
  std::uint64_t Size() const { return size_; }
  bool ReadAt(std::uint8_t* data, std::size_t size, std::uint64_t offset);
  bool WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t offset);
  // Why the last read or write failed, for the user.
  std::string LastError() const { return lastError_; }

 private:
  std::intptr_t handle_ = -1;  // a file descriptor, or a Win32 HANDLE
  std::uint64_t size_ = 0;
  std::string lastError_;
};

// True when both paths name one existing file (same device and inode, or
// volume and file index), also through links.
bool IsSameFile(const std::string& a, const std::string& b);
// True when another open of `path` holds it, as a module image in use is held.
bool IsFileHeld(const std::string& path);

}  // namespace banvero
