/*
 * Keeps a module image in a regular file through POSIX calls, with an flock on the descriptor as
 * the sign that it is in use. Open() takes the lock without waiting and the destructor gives it
 * up; IsFileHeld() tests for the same lock from outside. Reads and writes carry their own offset,
 * so no file position is shared between calls.
 */
#include "flash/ImageFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace banvero {

namespace {
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }
}  // namespace

TImageFile::~TImageFile() {
  if (IsOpen()) ::close(Fd(handle_));  // also drops the lock
}

bool TImageFile::IsOpen() const { return handle_ >= 0; }

bool TImageFile::Open(const std::string& path, std::string& error, bool readOnly) {
  const int fd = readOnly ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC)
                          : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = readOnly && errno == ENOENT ? "module image " + path + " does not exist"
                                        : "cannot open module image " + path + ": " + std::strerror(errno);
    return false;
  }
  // Stored before the checks below, so the destructor closes the descriptor also when one of them
  // fails.
  handle_ = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "module image " + path + " is not a regular file";
    return false;
  }
  // Readers share the image; a writer has it alone.
  if (::flock(fd, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    error = "module image " + path + " is in use by another program";
    return false;
  }
  // A file just created has size 0, and later writes do not change this value.
  size_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

// stat() follows links, so a link and its target count as one file; a path that cannot be examined
// equals nothing.
bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Asks for an exclusive lock, which a shared one also refuses, so an image open only for reading
// counts as held. O_NONBLOCK keeps the open from hanging on a pipe.
bool IsFileHeld(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also drops the test lock
  return held;
}

// One pread() may deliver less than asked, so the loop goes on from where it stopped; a signal
// just repeats the call, and 0 bytes means the end of the file. On failure part of the buffer may
// already be filled.
bool TImageFile::ReadAt(std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t done = ::pread(Fd(handle_), data, size, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      lastError_ = done < 0 ? std::strerror(errno) : "the file ended early";
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

// Short writes are continued in the same way, so a failure can leave the first part written.
bool TImageFile::WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t done = ::pwrite(Fd(handle_), data, size, static_cast<off_t>(offset));
    if (done < 0) {
      if (errno == EINTR) continue;
      lastError_ = std::strerror(errno);
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

}  // namespace banvero
