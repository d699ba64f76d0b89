/*
 * Decides what a start of the program becomes: the running editor, a view-only start, a request
 * handed to an instance already running, or a refusal with a message. The instance lock comes
 * first, since its result selects the path. System access goes through the platform's callbacks,
 * so the order of steps can be followed here on its own. Once the lock is acquired, it stays held
 * through the first-instance steps and is released after them.
 */
#include "shell/StartSequence.h"

#include "shell/MessageCatalogue.h"

namespace banvero {

namespace {

constexpr unsigned kScreenTooSmallMessage = 14;

void Tell(const TStartPlatform& platform, const std::string& text) {
  if (platform.tell && !text.empty()) platform.tell(text);
}

// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
// through untouched.
std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool ScreenLargeEnough(const TScreenSize& screen) {
  return screen.width >= kMinScreenWidth && screen.height >= kMinScreenHeight;
}

TStartOutcome FirstInstance(const std::vector<std::string>& arguments, const TStartPlatform& platform) {
  // The language is set before the screen check so that it is already in effect when that check
  // shows its message.
  if (platform.useUserLanguage) platform.useUserLanguage();
  if (!ScreenLargeEnough(platform.screenSize())) {
    ShowNumberedMessage(kScreenTooSmallMessage, {}, {TMessageButtons::Ok, TMessageIcon::Error});
    return TStartOutcome::ScreenTooSmall;
  }
  // A view-only start ends here without opening the editor; the outcome tells the caller which
  // case it was.
  if (IsViewOnlyStart(arguments, platform.fileExists)) return TStartOutcome::ViewOnly;
  platform.runEditor();
  return TStartOutcome::RanEditor;
}

}  // namespace

// Without arguments the text is a single blank rather than empty. At most two arguments are passed
// on, joined by a blank: {"VIEWONLY", "/a.txt"} gives "VIEWONLY /a.txt".
std::string BuildHandOverText(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return " ";
  if (arguments.size() == 1) return arguments[0];
  return arguments[0] + " " + arguments[1];
}

std::string HandOverArgument(const std::string& argument, const std::string& currentFolder,
                             const std::function<bool(const std::string&)>& fileExists) {
  // Names that are already absolute, those starting with '@' and those with no known current
  // folder stay unchanged.
  if (argument.empty() || argument.front() == '/' || argument.front() == '@' || currentFolder.empty()) {
    return argument;
  }
  // Adds a separator only where one is missing, so "a.txt" in "/" becomes "/a.txt" and in
  // "/home/u" becomes "/home/u/a.txt".
  const std::string folder = currentFolder.back() == '/' ? currentFolder : currentFolder + "/";
  const std::string absolute = folder + argument;
  // A name that matches no file is returned as typed, not as an absolute path to nothing.
  return fileExists(absolute) ? absolute : argument;
}

std::string HandOverFailureText(const std::string& text, TMailSendResult result) {
  // Control characters and blanks are trimmed at both ends. The comparison uses unsigned char
  // because UTF-8 bytes above 127 would be negative in a signed char and be trimmed too. The
  // single blank sent for a start without arguments trims to nothing and gets the general wording.
  std::string trimmed = text;
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ') trimmed.pop_back();
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ') trimmed.erase(0, 1);
  const std::string what = trimmed.empty() ? "this start's request" : "\"" + trimmed + "\"";
  if (result == TMailSendResult::TooLarge) {
    return "Banvero is already running, but " + what + " is too long to hand over to it; nothing was handed over.\n";
  }
  return "Banvero is already running but did not take " + what +
         " within two seconds (it may be starting, closing or not responding); nothing was handed over. "
         "If its window does not respond, close it and start Banvero again.\n";
}

bool IsViewOnlyKeyword(const std::string& argument) { return UpperCase(argument) == "VIEWONLY"; }

bool IsViewOnlyStart(const std::vector<std::string>& arguments,
                     const std::function<bool(const std::string&)>& fileExists) {
  // The size is tested first, which makes both indexes valid; a third argument or a missing file
  // means an ordinary start.
  return arguments.size() == 2 && IsViewOnlyKeyword(arguments[0]) && fileExists(arguments[1]);
}

TStartResult RunStartSequence(const std::vector<std::string>& arguments, const TStartPlatform& platform) {
  switch (platform.acquireInstanceLock()) {
    case TInstanceLockResult::Failed:
      Tell(platform, platform.noLockReason);
      return {TStartOutcome::NoInstanceLock, 1};
    case TInstanceLockResult::HeldElsewhere: {
      const std::string text = BuildHandOverText(arguments);
      const TMailSendResult sent = platform.sendHandOver(text);
      if (sent == TMailSendResult::Sent) return {TStartOutcome::HandedOver};
      // Nobody served the mailbox all along: the instance may have ended
      // meanwhile, and then this start is the first one.
      if (sent == TMailSendResult::NoReceiver && platform.acquireInstanceLock() == TInstanceLockResult::Acquired) {
        // Leaves the switch with the lock now held, so this start carries on below exactly like
        // one that got it at once.
        break;
      }
      Tell(platform, HandOverFailureText(text, sent));
      return {TStartOutcome::HandOverUnanswered, 1};
    }
    case TInstanceLockResult::Acquired:
      break;
  }
  const TStartOutcome outcome = FirstInstance(arguments, platform);
  // Reached for every outcome FirstInstance returns, including a screen that is too small.
  // Releasing it before the editor has finished would let a second start become a first instance
  // too.
  platform.releaseInstanceLock();
  return {outcome};
}

}  // namespace banvero
