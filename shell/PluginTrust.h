#pragma once
// Whether a plug-in library may be loaded: code in it runs as the user, so
// the file and the folder it sits in must be owned by the user or root and
// writable by nobody else. A group counts as nobody else when it is the
// owner's private group (named like the owner, the owner's primary group, no
// further members), as a build under umask 002 leaves it.
//
// On Windows the same rule reads the security descriptors: file and folder
// owned by the user, the administrators, the system or the installer service,
// no access entry that lets anyone else change them, and neither of them a
// link or another reparse point.
#ifndef _WIN32
#include <sys/types.h>
#endif

#include <functional>
#include <string>

namespace banvero {

#ifndef _WIN32

struct TFileOwnership {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
};

// True when the group is the private group of that user.
using TPrivateGroupCheck = std::function<bool(gid_t group, uid_t user)>;
bool IsPrivateGroupOf(gid_t group, uid_t user);

// "" when both may be trusted, else why not (English, short, about the file
// or "its folder"): "it belongs to another user", "others may change it",
// "its group may change it".
std::string UntrustedReason(const TFileOwnership& file, const TFileOwnership& folder, uid_t user,
                            const TPrivateGroupCheck& isPrivateGroup = IsPrivateGroupOf);
#endif

enum class TPluginFileState { Trusted, Missing, Refused };

struct TPluginFileCheck {
  TPluginFileState state = TPluginFileState::Missing;
  std::string file;  // the path asked for
  std::string why;   // Refused: the reason of UntrustedReason
  // "The plug-in <file> was not loaded: <why>." (English, for stderr).
  std::string Sentence() const { return "The plug-in " + file + " was not loaded: " + why + "."; }
};

// The real file behind an absolute path (links followed; on Windows a link
// is refused) and its folder, for the running user.
TPluginFileCheck CheckPluginFile(const std::string& absolutePath);

}  // namespace banvero
