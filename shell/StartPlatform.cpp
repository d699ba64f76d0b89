/*
 * Fills the table of callbacks through which the start sequence reaches the system, and prepares
 * the command line for it. The callbacks run later, so they hold the runtime folder by value but
 * the lock by reference. Sending a hand-over is the involved one: it passes on the desktop's
 * activation token, then the text, and repeats both while no mailbox answers and time remains.
 */
#include "shell/StartPlatform.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/HandOver.h"
#include "shell/InterfaceLanguage.h"
#include "shell/SettingsLocation.h"
#include "shell/UserFolders.h"
#include "shell/sMailSlot.h"

namespace banvero {

namespace {

std::string NoLockReason(const std::string& runtimeFolder) {
  if (!runtimeFolder.empty()) {
    return "Banvero cannot start: its instance lock in " + runtimeFolder + " cannot be taken (" +
           std::strerror(errno) + ").\n";
  }
  return "Banvero cannot start: it found no private folder for its instance lock and hand-over mailbox.\n"
         "XDG_RUNTIME_DIR is not set or open to others, the temporary folder's entry belongs to someone else, "
         "and no folder could be made in " +
         (StateFolder().empty() ? std::string("the state folder (no home folder is known)") : StateFolder()) +
         ".\nSet XDG_RUNTIME_DIR to a folder only you can enter, or give yourself a home folder.\n";
}

// The first variable that is set and not empty wins; an empty result means there is no token to
// send.
std::string StartActivationToken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

// Empty on failure, in which case HandOverArgument leaves the file name as it was given.
std::string CurrentFolder() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace

TStartPlatform LinuxStartPlatform(TInstanceLock& lock, const std::string& runtimeFolder,
                                  std::function<TScreenSize()> screenSize, std::function<void()> runEditor) {
  TStartPlatform platform;
  platform.acquireInstanceLock = [&lock, runtimeFolder] { return lock.Acquire(runtimeFolder); };
  platform.releaseInstanceLock = [&lock] { lock.Release(); };
  platform.sendHandOver = [runtimeFolder](const std::string& text) {
    // One deadline covers the token, the text and all retries, so repeated attempts cannot add up
    // to a longer wait. The steady clock keeps it unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandOverTimeoutMs);
    auto left = [deadline] {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      // Clamped to 0 so that a passed deadline never yields a negative timeout.
      return ms > 0 ? static_cast<int>(ms) : 0;
    };
    TsMailSlot messenger(runtimeFolder);
    messenger.SetMailBox(kHandOverMailBox);
    const std::string token = StartActivationToken();
    for (;;) {
      // The desktop's token for this start goes first, so the running editor
      // may raise its window when the hand-over asks for it.
      TMailSendResult result =
          token.empty() ? TMailSendResult::Sent : messenger.SendActivationToken(token, left());
      if (result == TMailSendResult::TooLarge) result = TMailSendResult::Sent;  // a malformed token is left out
      // The text goes out only after the token was sent, was absent or was dropped as too large.
      // Any other token result skips this step and is judged below as the result of the whole
      // attempt.
      if (result == TMailSendResult::Sent) result = messenger.HandOver(".", text, left());
      // A mailbox not served yet belongs to an instance that is starting.
      if (result != TMailSendResult::NoReceiver || left() <= kHandOverRetryMs) return result;
      // Reached only when there was no receiver and more than one retry interval is left, so the
      // pause itself fits before the deadline. The next round sends the token again as well.
      std::this_thread::sleep_for(std::chrono::milliseconds(kHandOverRetryMs));
    }
  };
  platform.tell = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
  platform.noLockReason = NoLockReason(runtimeFolder);
  platform.screenSize = std::move(screenSize);
  platform.fileExists = RegularFileExists;
  platform.runEditor = std::move(runEditor);
  // The locale is looked up when the callback runs, not while the table is built.
  platform.useUserLanguage = [] { UseLanguage(ProgramFolder(), UserLocaleCode()); };
  return platform;
}

std::vector<std::string> StartArguments(int argc, const char* const* argv) {
  const std::string folder = CurrentFolder();
  std::vector<std::string> arguments;
  // argv[0] is the program's own name and is left out, so index 0 below is the first real
  // argument.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  if (arguments.empty()) return arguments;
  // The file is argument 1, or argument 2 after "VIEWONLY"; a library index stays as it is.
  const bool viewOnly = arguments.size() >= 2 && IsViewOnlyKeyword(arguments[0]);
  // A reference, so the assignment below changes the list in place. In "/home/u", {"VIEWONLY",
  // "a.txt"} becomes {"VIEWONLY", "/home/u/a.txt"} if that file exists. A lone "VIEWONLY" is
  // treated as a file name.
  std::string& file = viewOnly ? arguments[1] : arguments[0];
  file = HandOverArgument(file, folder, RegularFileExists);
  return arguments;
}

}  // namespace banvero
