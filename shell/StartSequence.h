#pragma once
// The start of the editor: single instance, hand-over of a second start's
// arguments, the screen check and the view-only start. Platform pieces are
// injected, so tests run it without a screen or a second process.
#include <functional>
#include <string>
#include <vector>

#include "shell/InstanceLock.h"
#include "shell/sMailSlot.h"

namespace banvero {

inline constexpr const char* kHandOverMailBox = "Banvero";
inline constexpr int kMinScreenWidth = 600;
inline constexpr int kMinScreenHeight = 440;
// How long a second start tries, in all, to have its text taken by the
// running instance; it ends well within two seconds either way.
inline constexpr int kHandOverTimeoutMs = 1500;
// How often it looks again for a mailbox that is not served yet.
inline constexpr int kHandOverRetryMs = 20;

struct TScreenSize {
  int width = 0;
  int height = 0;
};

struct TStartPlatform {
  std::function<TInstanceLockResult()> acquireInstanceLock;
  std::function<void()> releaseInstanceLock;
  // To the running instance, which answers once it has taken (queued) the
  // text, also while it is busy or shows a dialog. Sent only then. A mailbox
  // that nobody serves yet (the instance is starting) is tried again; after
  // kHandOverTimeoutMs in all the result is NoReceiver or TimedOut.
  std::function<TMailSendResult(const std::string& text)> sendHandOver;
  std::function<TScreenSize()> screenSize;
  std::function<bool(const std::string& file)> fileExists;
  std::function<void()> runEditor;  // creates the main window and runs until it closes
  // Selects the translation catalogue of the user's locale, so that the texts
  // of a first instance (message 14, the window while it is built) come out
  // in that language until the stored interface language is applied. Optional.
  std::function<void()> useUserLanguage;
  // Tells the person who started the program why it ends (stderr). Optional.
  std::function<void(const std::string& text)> tell;
  // Why the instance lock cannot be had, for `tell`.
  std::string noLockReason;
};

enum class TStartOutcome {
  NoInstanceLock,      // the lock could not be had at all: told why, exit 1
  HandedOver,          // a second start: the running instance has taken the arguments
  HandOverUnanswered,  // a second start whose running instance did not take them: told which, exit 1
  ScreenTooSmall,  // message 14 was shown
  ViewOnly,        // "VIEWONLY" and an existing file: ends without a window
  RanEditor,
};

struct TStartResult {
  TStartOutcome outcome;
  int exitCode = 0;  // 1 when the start could not do its part, else 0
};

// " " without arguments, else argument 1, and with two or more arguments
// argument 1, a blank and argument 2; further arguments are dropped.
std::string BuildHandOverText(const std::vector<std::string>& arguments);

// A relative file name of a second start made absolute against the second
// start's own folder, so that the running instance (whose current folder
// differs) finds the same file. Remote commands ("@...") and names of no
// existing file stay as they are.
std::string HandOverArgument(const std::string& argument, const std::string& currentFolder,
                             const std::function<bool(const std::string&)>& fileExists);

// What a second start says when its text was not handed over, naming it.
std::string HandOverFailureText(const std::string& text, TMailSendResult result);

// "VIEWONLY" in any letter case.
bool IsViewOnlyKeyword(const std::string& argument);
bool IsViewOnlyStart(const std::vector<std::string>& arguments, const std::function<bool(const std::string&)>& fileExists);

// All arguments without the program name.
TStartResult RunStartSequence(const std::vector<std::string>& arguments, const TStartPlatform& platform);

}  // namespace banvero
