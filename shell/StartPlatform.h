#pragma once
// The real platform pieces of the start sequence: the instance lock and the
// hand-over mailbox in the user's runtime folder, and the catalogue of the
// user's locale below the program folder. The screen size and the editor
// itself come from the window layer.
#include <functional>
#include <string>
#include <vector>

#include "shell/InstanceLock.h"
#include "shell/StartSequence.h"

namespace banvero {

// The lock object must outlive the editor's run; the runtime folder is where
// the lock and the mailbox live (RuntimeFolder() for the editor).
TStartPlatform LinuxStartPlatform(TInstanceLock& lock, const std::string& runtimeFolder,
                                  std::function<TScreenSize()> screenSize, std::function<void()> runEditor);

// On Windows: the session's named mutex and the mailslot; the runtime folder
// is not used.
TStartPlatform WindowsStartPlatform(TInstanceLock& lock, std::function<TScreenSize()> screenSize,
                                    std::function<void()> runEditor);

// The program's arguments prepared for the start sequence: relative file
// names made absolute (HandOverArgument) against the current folder. On
// Windows they are read from the wide command line, so names outside the
// ANSI code page arrive intact (as UTF-8); argv is not used there.
std::vector<std::string> StartArguments(int argc, const char* const* argv);

}  // namespace banvero
