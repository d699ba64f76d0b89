#pragma once
// The per-user folders of the suite, found in one place by the XDG rules:
// settings and personal lists in the configuration folder, the instance lock
// and the hand-over mailbox in a private runtime folder. Every folder is
// returned with a trailing '/', or empty when it cannot be had.
#include <string>

namespace banvero {

// $HOME when absolute, else the password database's entry.
std::string HomeFolder();

// $XDG_CONFIG_HOME/banvero/ (default ~/.config/banvero/); a relative
// variable is ignored as the XDG rules say. Not created.
std::string ConfigFolder();

// $XDG_STATE_HOME/banvero/ (default ~/.local/state/banvero/). Not created.
std::string StateFolder();

// Creates the folder and its missing parents, new ones with mode 0700.
void MakeFolders(const std::string& folder);

// Why the suite may not keep its own files in `folder`: it is a symbolic
// link (never followed there), not a folder, or another user's. "" when fine
// or missing.
std::string OwnFolderProblem(const std::string& folder);

// A folder (not a symbolic link) owned by this user that no one else may enter.
bool IsPrivateFolder(const std::string& folder);

// Where the runtime folder was found, for the start's message when none was.
struct TRuntimeFolderChoice {
  std::string folder;         // with '/', or empty
  std::string refusedFolder;  // a shared-temp folder that is not ours, or empty
};

// $XDG_RUNTIME_DIR/banvero/ when that variable names a private folder;
// otherwise $TMPDIR/banvero-<uid>/ (default /tmp) when it is ours (created 0700 when missing);
// when someone else holds that name, <state folder>run/. A folder found but
// not private (open to others, another user's, a symbolic link) is never used.
TRuntimeFolderChoice ChooseRuntimeFolder();
// Which folder is used instead of the shared one and why; "" when the
// shared-temp folder was not passed over (or nothing could be used).
std::string RuntimeFolderNotice(const TRuntimeFolderChoice& choice);
// The chosen folder; the notice above goes to stderr once a process.
std::string RuntimeFolder();

}  // namespace banvero
