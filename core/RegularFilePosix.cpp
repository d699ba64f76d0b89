/*
 * Judges files by their status, opens and reads them, and words each refusal for the user.
 * OpenRegularFile judges the name before opening and the open descriptor afterwards;
 * ReadRegularFile reads from that same descriptor, so its bytes come from the file that was
 * judged. WriteTargetProblem and CannotWriteText only explain a write that cannot be done and
 * leave the rules on links and ownership aside.
 */
#include "core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace banvero {

namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "something";
}

std::string NotRegular(const std::string& path, mode_t mode) {
  return path + " is " + KindOf(mode) + ", not a regular file";
}

std::string OctalMode(mode_t mode) {
  // The mask leaves at most four octal digits, so the text and its end fit: 0100664 becomes
  // "0664".
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// ssh's rule for its configuration: the owner is the user or root, and no one
// else may write the file.
std::string TrustProblem(const std::string& path, const struct stat& info) {
  if (info.st_uid != ::geteuid() && info.st_uid != 0) {
    return path + " belongs to another user (uid " + std::to_string(info.st_uid) +
           "); only your own file is trusted: remove it or replace it with a file of yours";
  }
  // Mode 0664 is refused for its group write bit; 0644 passes, since others may read the file.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return path + " may be written by other users (mode " + OctalMode(info.st_mode) +
           "); make it private with: chmod go-w " + path;
  }
  return "";
}

std::string StatusProblem(const std::string& path, const struct stat& info, const TRegularFileRules& rules) {
  // Seen only when the status came from lstat; stat has already gone through the link.
  if (S_ISLNK(info.st_mode)) return path + " is a symbolic link, which is not followed here";
  if (!S_ISREG(info.st_mode)) return NotRegular(path, info.st_mode);
  return rules.privateToUser ? TrustProblem(path, info) : "";
}

// lstat or stat as the rules say; false when nothing is there.
bool StatByRules(const std::string& path, const TRegularFileRules& rules, struct stat& info) {
  return (rules.followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0;
}

}  // namespace

std::string RegularFileProblem(const std::string& path, const TRegularFileRules& rules) {
  struct stat info {};
  // A missing file is no problem here, since the caller may be about to create it; other failures,
  // such as a folder that may not be searched, are reported.
  if (!StatByRules(path, rules, info)) return errno == ENOENT ? "" : path + ": " + std::strerror(errno);
  return StatusProblem(path, info, rules);
}

TOpenedFile OpenRegularFile(const std::string& path, int flags, unsigned mode, const TRegularFileRules& rules) {
  TOpenedFile result;
  // Judged before opening: opening a device or FIFO can itself block or act.
  if (std::string problem = RegularFileProblem(path, rules); !problem.empty()) {
    result.error = std::move(problem);
    return result;
  }
  // O_NONBLOCK keeps the open from waiting should a FIFO now stand at the name, O_NOCTTY keeps a
  // terminal from becoming the controlling one, and O_NOFOLLOW makes the open itself fail on a
  // link.
  const int extra = O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (rules.followLinks ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags | extra, static_cast<mode_t>(mode));
  if (fd < 0) {
    // Kept at once, because RegularFileProblem below makes system calls that can change errno.
    const int error = errno;
    if (error == ENOENT && (flags & O_CREAT) == 0) {
      result.missing = true;
      return result;
    }
    // Swapped in since the check above: describe what is there now.
    result.error = RegularFileProblem(path, rules);
    if (result.error.empty()) result.error = "cannot open " + path + ": " + std::strerror(error);
    return result;
  }
  // Judged again on what was opened, so a file swapped in between is caught.
  struct stat info {};
  std::string problem =
      ::fstat(fd, &info) != 0 ? "cannot open " + path + ": " + std::strerror(errno) : StatusProblem(path, info, rules);
  // O_NONBLOCK was wanted for the open alone; the other status flags, such as O_APPEND, are kept
  // as they are.
  if (problem.empty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    problem = "cannot open " + path + ": " + std::strerror(errno);
  }
  if (!problem.empty()) {
    ::close(fd);
    result.error = std::move(problem);
    return result;
  }
  result.fd = fd;
  return result;
}

// Content is filled only when ok is set. A file of exactly maxBytes is accepted.
TRegularFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, const TRegularFileRules& rules) {
  TRegularFileRead result;
  const TOpenedFile opened = OpenRegularFile(path, O_RDONLY, 0, rules);
  result.missing = opened.missing;
  result.error = opened.error;
  if (opened.fd < 0) return result;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(opened.fd, buffer, sizeof buffer);
    // A signal interrupted the read before any byte came, so it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = "cannot read " + path + ": " + std::strerror(errno);
      break;
    }
    if (got == 0) {
      result.ok = true;
      break;
    }
    // Checked before appending, so content never grows beyond maxBytes, even if the file gets
    // longer while it is read.
    if (result.content.size() + static_cast<std::size_t>(got) > maxBytes) {
      result.error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
      break;
    }
    result.content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(opened.fd);
  // After a failure midway the part already read is dropped, so no caller takes it for the whole
  // file.
  if (!result.ok) result.content.clear();
  return result;
}

std::string WriteTargetProblem(const std::string& path) {
  struct stat info {};
  // Any failure of stat counts as no known reason; CannotWriteText then falls back to its general
  // text.
  if (::stat(path.c_str(), &info) != 0) return "";
  if (S_ISREG(info.st_mode)) return "";
  return NotRegular(path, info.st_mode) + "; nothing is written there";
}

std::string CannotWriteText(const std::string& path) {
  const std::string problem = WriteTargetProblem(path);
  return problem.empty() ? "cannot write " + path : problem;
}

}  // namespace banvero
