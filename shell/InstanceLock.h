#pragma once
// The single-instance lock of the editor: an advisory lock on a file in the
// user's runtime folder (on Windows a named mutex), held by the first instance
// until it ends. The operating system drops it when the process dies, so a
// crash leaves nothing stale behind.
#include <string>

namespace banvero {

enum class TInstanceLockResult { Acquired, HeldElsewhere, Failed };

inline constexpr const char* kInstanceLockName = "BanveroWindowIdent";

class TInstanceLock {
 public:
  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Tries to take the lock "<folder><name>.lock" without waiting. An empty
  // folder (no private runtime folder) fails. On Windows the lock is the
  // session's mutex of that name and the folder is not used.
  TInstanceLockResult Acquire(const std::string& folder, const std::string& name = kInstanceLockName);
  void Release();
#ifdef _WIN32
  bool Held() const { return mutex_ != nullptr; }

 private:
  void* mutex_ = nullptr;
#else
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
#endif
};

}  // namespace banvero
