#include "FileIO.h"

#include "core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace banvero {

namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string ResolveTarget(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    if (!error) return resolved.string();
  }
  return path;
}

}  // namespace

TReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
  out.clear();
  // Only a regular file: a FIFO or device named here would block or never end.
  const TOpenedFile opened = OpenRegularFile(path, O_RDONLY, 0, TRegularFileRules{});
  if (opened.fd < 0) return TReadResult::CannotOpen;
  const int fd = opened.fd;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return TReadResult::TooLarge;
  }
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return TReadResult::CannotOpen;
    }
    if (got == 0) break;
    if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
      ::close(fd);
      out.clear();
      return TReadResult::TooLarge;
    }
    out.insert(out.end(), buffer, buffer + got);
  }
  ::close(fd);
  return TReadResult::Ok;
}

namespace {

// The mode a file written in place of `target` gets: its old one, or
// `newMode` for a new file; `narrow` takes group and other write away.
mode_t ModeFor(const std::string& target, mode_t newMode, bool narrow) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) return newMode;
  const mode_t mode = old.st_mode & 07777;
  return narrow ? mode & ~static_cast<mode_t>(S_IWGRP | S_IWOTH) : mode;
}

// Writes a temporary file beside `target` and renames it over the target.
bool ReplaceFile(const std::string& target, const void* data, std::size_t size, bool flush, mode_t mode) {
  const std::filesystem::path targetPath(target);
  // The rename would replace a device, FIFO or socket by a plain file.
  if (!WriteTargetProblem(target).empty()) return false;
  // A file the user may not write (marked read-only, or another's) is not
  // replaced behind their back, even though its folder would allow the rename.
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) return false;
  const std::filesystem::path folder =
      targetPath.has_parent_path() ? targetPath.parent_path() : std::filesystem::path(".");
  std::string pattern = (folder / ("." + targetPath.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  (void)::fchmod(fd, mode);  // a folder that refuses modes still takes the data
  bool ok = WriteAll(fd, static_cast<const std::uint8_t*>(data), size) && (!flush || ::fsync(fd) == 0);
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(pattern.c_str(), target.c_str()) == 0) return true;
  ::unlink(pattern.c_str());
  return false;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, bool flush) {
  const std::string target = ResolveTarget(path);
  // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ReplaceFile(target, data, size, flush, ModeFor(target, 0666 & ~mask, false));
}

bool WritePrivateFileAtomically(const std::string& path, const void* data, std::size_t size) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return false;
  return ReplaceFile(path, data, size, true, ModeFor(path, 0600, true));
}

bool FlushFileSystemOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace banvero
