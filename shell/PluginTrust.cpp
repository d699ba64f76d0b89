/*
 * Decides whether a library file may be loaded, from the owner and mode bits of the file and of
 * its folder. CheckPluginFile resolves the path, reads both with stat and passes them to
 * UntrustedReason, which judges the file first and then the folder; an empty reason means Trusted.
 * The group lookup runs only for an item that its group may write.
 */
#include "shell/PluginTrust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace banvero {

namespace {

std::string ItemReason(const TFileOwnership& item, uid_t user, const TPrivateGroupCheck& isPrivateGroup) {
  if (item.owner != user && item.owner != 0) return "belongs to another user";
  // Tested before the group, so mode 0666 is refused without a lookup, while 0664 passes if the
  // group is the owner's private one.
  if ((item.mode & S_IWOTH) != 0) return "may be changed by any user";
  if ((item.mode & S_IWGRP) != 0 && !isPrivateGroup(item.group, item.owner)) return "may be changed by its group";
  return {};
}

bool Ownership(const std::string& path, TFileOwnership& out, bool& isRegular) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  out = {info.st_uid, info.st_gid, info.st_mode};
  isRegular = S_ISREG(info.st_mode);
  return true;
}

}  // namespace

bool IsPrivateGroupOf(gid_t group, uid_t user) {
  std::vector<char> buffer(16384);
  passwd account{};
  passwd* foundAccount = nullptr;
  // A failed lookup, also one whose record outgrows the buffer, counts as not private, so a
  // group-writable item is then refused.
  if (::getpwuid_r(user, &account, buffer.data(), buffer.size(), &foundAccount) != 0 || foundAccount == nullptr) {
    return false;
  }
  const std::string name = account.pw_name != nullptr ? account.pw_name : "";
  if (account.pw_gid != group) return false;
  std::vector<char> groupBuffer(16384);
  ::group entry{};
  ::group* foundGroup = nullptr;
  if (::getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &foundGroup) != 0 || foundGroup == nullptr) {
    return false;
  }
  if (entry.gr_name == nullptr || name != entry.gr_name) return false;
  // The owner may be listed in the owner's own group; one other name makes it a shared group.
  for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (name != *member) return false;
  }
  return true;
}

std::string UntrustedReason(const TFileOwnership& file, const TFileOwnership& folder, uid_t user,
                            const TPrivateGroupCheck& isPrivateGroup) {
  const std::string fileReason = ItemReason(file, user, isPrivateGroup);
  if (!fileReason.empty()) return "it " + fileReason;
  const std::string folderReason = ItemReason(folder, user, isPrivateGroup);
  if (!folderReason.empty()) return "its folder " + folderReason;
  return {};
}

TPluginFileCheck CheckPluginFile(const std::string& absolutePath) {
  TPluginFileCheck check;
  check.file = absolutePath;
  // The returns ahead of the ownership verdict keep the default state Missing, so a relative path
  // counts as missing, not as refused.
  if (absolutePath.empty() || absolutePath.front() != '/') return check;
  char real[PATH_MAX];
  if (::realpath(absolutePath.c_str(), real) == nullptr) return check;
  const std::string file = real;
  // For "/a.so" rfind gives 0 and the minimum of 1 keeps "/"; "/opt/x/a.so" gives "/opt/x".
  const std::string folder = file.substr(0, std::max<std::size_t>(file.rfind('/'), 1));
  TFileOwnership fileOwnership, folderOwnership;
  bool regular = false, folderRegular = false;
  if (!Ownership(file, fileOwnership, regular) || !regular) return check;
  if (!Ownership(folder, folderOwnership, folderRegular)) return check;
  const std::string reason = UntrustedReason(fileOwnership, folderOwnership, ::getuid());
  if (reason.empty()) {
    check.state = TPluginFileState::Trusted;
    return check;
  }
  check.state = TPluginFileState::Refused;
  check.why = reason;
  return check;
}

}  // namespace banvero
