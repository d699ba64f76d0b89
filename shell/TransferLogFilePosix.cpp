#include "shell/TransferLogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/UserFolders.h"

namespace banvero {

namespace {

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool AppendLogLine(const std::string& path, const std::string& line, std::string& error) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) MakeFolders(path.substr(0, slash + 1));
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = "cannot write the transfer log " + path + ": " + std::strerror(errno);
    return false;
  }
  // O_APPEND places each write at the end; the lock keeps a long line whole
  // against another process's line even where one write is split.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  const bool written = WriteAll(fd, line);
  const int saved = errno;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  if (!written) error = "cannot write the transfer log " + path + ": " + std::strerror(saved);
  return written;
}

long UtcOffsetSeconds(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  return local.tm_gmtoff;
}

}  // namespace banvero
