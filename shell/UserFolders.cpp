/*
 * Finds the suite's per-user folders from environment variables with fallbacks below home, and
 * checks who owns them. ConfigFolder and StateFolder only build paths, while ChooseRuntimeFolder
 * also creates its folder and tries up to three places in turn. An empty string means "not
 * available" throughout, and the helpers pass it on. The checks use lstat, so a symbolic link is
 * judged as itself and not by its target.
 */
#include "shell/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace banvero {

namespace {

// Empty stays empty; adding a slash would turn "no folder" into the root.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// lstat on "link/" would look at the link's target, so the checks strip the slash first. A lone
// "/" is kept.
std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Unset and relative values both give "", which sends callers to their default.
std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] == '/') ? std::string(value) : std::string();
}

// The XDG base folder from its variable, else the default below home; with '/'.
std::string BaseFolder(const char* variable, const char* belowHome) {
  const std::string set = AbsoluteVariable(variable);
  if (!set.empty()) return WithSlash(set);
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : WithSlash(home) + belowHome;
}

// Our own folder: made private when created, used only when private.
std::string OwnFolder(const std::string& folder) {
  // An existing folder is no failure here; the check below decides whether it may be used. mkdir
  // makes one level only, so the parent must exist already.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(folder) ? WithSlash(folder) : std::string();
}

// A dangling symbolic link counts as existing, since its name is taken.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string HomeFolder() {
  const std::string home = AbsoluteVariable("HOME");
  if (!home.empty()) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') ? entry->pw_dir : "";
}

std::string ConfigFolder() {
  const std::string base = BaseFolder("XDG_CONFIG_HOME", ".config/");
  return base.empty() ? base : base + "banvero/";
}

std::string StateFolder() {
  const std::string base = BaseFolder("XDG_STATE_HOME", ".local/state/");
  return base.empty() ? base : base + "banvero/";
}

void MakeFolders(const std::string& folder) {
  const std::string full = WithSlash(folder);
  // Starting at 1 skips the root: "/a/b" makes "/a" and then "/a/b". Folders that exist keep their
  // mode, and errors show only when the folder is used.
  for (std::size_t slash = full.find('/', 1); slash != std::string::npos; slash = full.find('/', slash + 1)) {
    ::mkdir(full.substr(0, slash).c_str(), 0700);
  }
}

std::string OwnFolderProblem(const std::string& folder) {
  const std::string path = WithoutSlash(folder);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "";
  if (S_ISLNK(info.st_mode)) return path + " is a symbolic link, which is not followed for the suite's own files; remove it";
  if (!S_ISDIR(info.st_mode)) return path + " is not a folder";
  // Unlike IsPrivateFolder, this looks at the owner but not at the permission bits, so a 0755
  // folder passes.
  if (info.st_uid != ::getuid()) return path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  return "";
}

bool IsPrivateFolder(const std::string& folder) {
  struct stat info {};
  if (::lstat(WithoutSlash(folder).c_str(), &info) != 0) return false;
  // 077 covers all bits of group and others: 0700 passes, 0750 does not.
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

TRuntimeFolderChoice ChooseRuntimeFolder() {
  const std::string runtime = AbsoluteVariable("XDG_RUNTIME_DIR");
  if (!runtime.empty() && IsPrivateFolder(runtime)) return {OwnFolder(WithoutSlash(runtime) + "/banvero"), {}};
  const std::string temp = AbsoluteVariable("TMPDIR");
  // With TMPDIR "/var/tmp/" and uid 1000 this is "/var/tmp/banvero-1000".
  const std::string shared = (temp.empty() ? "/tmp" : WithoutSlash(temp)) + "/banvero-" + std::to_string(::getuid());
  // Another user may take the shared name first; then our state folder serves.
  if (!Exists(shared) || IsPrivateFolder(shared)) {
    // OwnFolder checks again after mkdir, because another user can take the name between the test
    // above and the creation.
    const std::string own = OwnFolder(shared);
    if (!own.empty()) return {own, {}};
  }
  const std::string state = StateFolder();
  if (state.empty()) return {{}, shared};
  // OwnFolder creates only the last level, "run", so the state folder has to be there first.
  MakeFolders(state);
  return {OwnFolder(state + "run"), shared};
}

std::string RuntimeFolderNotice(const TRuntimeFolderChoice& choice) {
  // With no folder in use there is no replacement to name, so the notice stays empty even if one
  // was refused.
  if (choice.refusedFolder.empty() || choice.folder.empty()) return "";
  struct stat info {};
  // Stands when the folder has vanished or passes every test below by now, as it is examined
  // afresh here.
  std::string why = "is not a private folder of yours";
  if (::lstat(choice.refusedFolder.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) why = "is a symbolic link";
    else if (!S_ISDIR(info.st_mode)) why = "is not a folder";
    else if (info.st_uid != ::getuid()) why = "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    else if ((info.st_mode & 077) != 0) why = "is open to other users";
  }
  return "the runtime folder " + choice.refusedFolder + " " + why + "; using " + choice.folder + " instead";
}

std::string RuntimeFolder() {
  const TRuntimeFolderChoice choice = ChooseRuntimeFolder();
  // Said once a process, however often the folder is asked for.
  static bool told = false;
  if (const std::string notice = RuntimeFolderNotice(choice); !notice.empty() && !told) {
    told = true;
    std::fprintf(stderr, "Banvero: %s\n", notice.c_str());
  }
  return choice.folder;
}

}  // namespace banvero
