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

struct TScreenSize {
  int width = 0;
  int height = 0;
};

struct TStartPlatform {
  std::function<TInstanceLockResult()> acquireInstanceLock;
  std::function<void()> releaseInstanceLock;
  // To the running instance. A running instance that does not serve its
  // mailbox (busy) drops the hand-over quietly; one that does not read it is
  // given up after the send's time-out.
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
  HandedOver,          // a second start: the arguments went to the running instance
  HandOverUnanswered,  // a second start whose running instance did not read them: told, exit 1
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

// "VIEWONLY" in any letter case.
bool IsViewOnlyKeyword(const std::string& argument);
bool IsViewOnlyStart(const std::vector<std::string>& arguments, const std::function<bool(const std::string&)>& fileExists);

// All arguments without the program name.
TStartResult RunStartSequence(const std::vector<std::string>& arguments, const TStartPlatform& platform);

}  // namespace banvero
