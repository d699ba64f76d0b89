#include "shell/TransferLogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/RegularFile.h"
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
  if (slash != std::string::npos && slash > 0) {
    const std::string folder = path.substr(0, slash + 1);
    MakeFolders(folder);
    // Our own state folder: a link put in its place is not followed.
    if (std::string problem = OwnFolderProblem(folder); !problem.empty()) {
      error = "cannot write the transfer log: " + problem;
      return false;
    }
  }
  const TOpenedFile opened =
      OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, 0600, TRegularFileRules{false, false});
  if (opened.fd < 0) {
    error = "cannot write the transfer log: " + opened.error;
    return false;
  }
  const int fd = opened.fd;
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
