#pragma once
// The user's private folder for the single-instance lock and the hand-over
// mailbox: only its owner can enter it, so nobody else can reach either.
#include <string>

namespace banvero {

// $XDG_RUNTIME_DIR/banvero/, else /tmp/banvero-<uid>/, created with mode
// 0700 when missing, with a trailing '/'. Empty when no such folder can be had
// or the one found is not private (someone else's, open to others, or a
// symbolic link).
std::string RuntimeFolder();

// A folder (not a symbolic link) owned by this user that no one else may enter.
bool IsPrivateFolder(const std::string& folder);

}  // namespace banvero
