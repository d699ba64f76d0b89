/*
 * Holds the lock as an flock on an open descriptor: fd_ is -1 while nothing is held, and closing
 * the descriptor gives the lock up. The file stays behind after a release, as the lock and not the
 * file's existence marks a running instance.
 */
#include "shell/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace banvero {

TInstanceLock::~TInstanceLock() { Release(); }

TInstanceLockResult TInstanceLock::Acquire(const std::string& folder, const std::string& name) {
  // A repeated call gives up the lock held so far, even if the new attempt then fails.
  Release();
  if (folder.empty()) return TInstanceLockResult::Failed;
  const std::string path = folder + name + ".lock";
  // O_CLOEXEC keeps the descriptor out of programs started with exec, which would otherwise hold
  // the lock on after this process ends.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) return TInstanceLockResult::Failed;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) {
    fd_ = fd;
    return TInstanceLockResult::Acquired;
  }
  // Read before close, which may overwrite errno.
  const bool busy = errno == EWOULDBLOCK;
  ::close(fd);
  return busy ? TInstanceLockResult::HeldElsewhere : TInstanceLockResult::Failed;
}

void TInstanceLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace banvero
