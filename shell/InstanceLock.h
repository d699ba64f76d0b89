#pragma once
// The single-instance lock of the editor: an advisory lock on a file in the
// user's runtime folder, held by the first instance until it ends. The
// operating system drops it when the process dies, so a crash leaves nothing
// stale behind.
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
  // folder (no private runtime folder) fails.
  TInstanceLockResult Acquire(const std::string& folder, const std::string& name = kInstanceLockName);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace banvero
