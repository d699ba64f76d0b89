#pragma once
// An advisory lock (flock; a named mutex on Windows) held across the
// read-modify-write of one file by
// every process that uses this class. The file is replaced by renaming, so
// the lock is taken on the file that the path names at the moment the lock is
// granted: a lock on a file that was replaced meanwhile is dropped and taken
// again on the new one. A missing file is created empty so it can be locked.
#include <cstdint>
#include <string>

namespace banvero {

class TFileWriteLock {
 public:
  explicit TFileWriteLock(const std::string& path);
  ~TFileWriteLock();
  TFileWriteLock(const TFileWriteLock&) = delete;
  TFileWriteLock& operator=(const TFileWriteLock&) = delete;

  bool Held() const { return handle_ != -1; }

 private:
  std::intptr_t handle_ = -1;  // a file descriptor, or a Win32 mutex HANDLE
};

}  // namespace banvero
