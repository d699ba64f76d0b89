#pragma once
// Files opened by a name that others could influence (settings, board lists,
// the transfer log, a file named on the command line): only a regular file is
// used, opening never blocks on a FIFO or device, and where asked a symbolic
// link is not followed and a file another user could have written is refused.
// Every refusal comes with a reason a user can read, naming the file.
#include <cstddef>
#include <string>

namespace banvero {

struct TRegularFileRules {
  bool followLinks = true;  // false: a symbolic link at the name is refused
  // true: the file must belong to this user (or root) and no one else may
  // write it, as ssh asks of its configuration. Not checked on Windows.
  bool privateToUser = false;
};

// The rules for the suite's own state: settings, board lists, the transfer log.
inline constexpr TRegularFileRules kOwnFileRules{false, true};

struct TRegularFileRead {
  bool ok = false;
  bool missing = false;  // nothing at the name (also ok == false)
  std::string content;
  std::string error;  // "" when ok or missing
};

// The whole file, when it is a regular file of at most maxBytes that obeys the rules.
TRegularFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, const TRegularFileRules& rules);

// Why the file at `path` may not be used under the rules; "" when it may or
// when nothing is there.
std::string RegularFileProblem(const std::string& path, const TRegularFileRules& rules);

// Why nothing may be written at `path`: something other than a regular file
// (a folder, a device, a FIFO, a socket) is there. "" when a regular file or
// nothing is there. A symbolic link is judged by what it points to.
std::string WriteTargetProblem(const std::string& path);

// What to tell a user whose write to `path` failed: WriteTargetProblem's
// reason when there is one, else "cannot write PATH".
std::string CannotWriteText(const std::string& path);

#ifndef _WIN32
struct TOpenedFile {
  int fd = -1;
  bool missing = false;  // nothing at the name and O_CREAT not asked
  std::string error;     // "" when fd >= 0 or missing
};

// open(2) with `flags` (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT, ...), new
// files with `mode`; the descriptor is blocking again once it is known to be
// a regular file. The caller closes fd.
TOpenedFile OpenRegularFile(const std::string& path, int flags, unsigned mode, const TRegularFileRules& rules);
#endif

}  // namespace banvero
