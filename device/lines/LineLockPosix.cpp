/*
 * Holds a line's lock as an flock on a file: TryTake opens, checks and locks it and writes the
 * holder's note, and the destructor undoes this. The kernel drops the lock when a process dies, so
 * a file left behind blocks nobody.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "device/lines/LineLock.h"
#include "device/lines/LineSharing.h"

namespace banvero {

namespace {

std::string ReadHolder(int fd) {
  char text[TLineLock::kMaxHolderText] = {};
  const ssize_t got = ::pread(fd, text, sizeof text, 0);
  return TLineLock::HolderText(got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string());
}

}  // namespace

std::unique_ptr<TLineLock> TLineLock::TryTake(const std::string& folder, const std::string& key,
                                              const std::string& self, std::string& holder, std::string& error) {
  holder.clear();
  error.clear();
  const std::string file = FileFor(folder, key);
  // A symbolic link is refused, a special file cannot stall the open, and a started child program
  // does not inherit the descriptor and with it the lock.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = file + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    error = file + ": not a lock file of this user";
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, since later calls may change errno.
    const int lockError = errno;
    if (lockError == EWOULDBLOCK) holder = ReadHolder(fd);
    else error = file + ": " + std::strerror(lockError);
    ::close(fd);
    return nullptr;
  }
  const std::string text = self.substr(0, kMaxHolderText);
  // Emptied before writing, or a shorter note would keep the tail of a longer one.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) < 0) {
    // The lock holds without its note; those who wait are told less.
  }
  return std::unique_ptr<TLineLock>(new TLineLock(fd));
}

// The note goes while the lock is still held; after unlocking, this could wipe the next holder's
// note.
TLineLock::~TLineLock() {
  const int fd = static_cast<int>(handle_);
  // Emptied first: a file left behind names no holder.
  if (::ftruncate(fd, 0) != 0) {
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace banvero

namespace banvero {

std::string LineHolderName(const std::string& program) {
  return program + " (pid " + std::to_string(::getpid()) + ")";
}

}  // namespace banvero
