/*
 * Chooses the user's private folder: one below the runtime folder if that is absolute and private,
 * otherwise one in /tmp named by user id. Both routes create the folder if needed and then check
 * it, so one that already existed must pass the same test.
 */
#include "shell/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace banvero {

namespace {

std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Our own folder below the base, made private if we just created it.
std::string OwnFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(folder) ? folder + "/" : std::string();
}

}  // namespace

bool IsPrivateFolder(const std::string& folder) {
  struct stat info {};
  // lstat examines a symbolic link itself, but a trailing slash would make it follow the link, so
  // slashes are stripped first.
  if (::lstat(WithoutSlash(folder).c_str(), &info) != 0) return false;
  // Any group or other permission bit disqualifies the folder: 0750 & 077 leaves 050, while 0700
  // leaves 0.
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
    return OwnFolder(WithoutSlash(runtime) + "/banvero");
  }
  return OwnFolder("/tmp/banvero-" + std::to_string(::getuid()));
}

}  // namespace banvero
