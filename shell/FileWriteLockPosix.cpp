#include "shell/FileWriteLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/RegularFile.h"

namespace banvero {

namespace {

constexpr int kMaxAttempts = 64;

// Only a regular file, never through a link and never blocking on a FIFO;
// a missing one is created for this user alone.
int OpenForLocking(const std::string& path) {
  const TRegularFileRules rules{false, false};
  const TOpenedFile existing = OpenRegularFile(path, O_RDONLY, 0, rules);
  if (!existing.missing) return existing.fd;
  return OpenRegularFile(path, O_WRONLY | O_CREAT, 0600, rules).fd;
}

bool LockExclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// True when the path still names the locked file (it was not replaced while we waited).
bool StillNamed(int fd, const std::string& path) {
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino && S_ISREG(held.st_mode);
}

}  // namespace

TFileWriteLock::TFileWriteLock(const std::string& path) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const int fd = OpenForLocking(path);
    if (fd < 0) return;
    if (!LockExclusive(fd)) {
      ::close(fd);
      return;
    }
    if (StillNamed(fd, path)) {
      handle_ = fd;
      return;
    }
    ::close(fd);
  }
}

TFileWriteLock::~TFileWriteLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace banvero
