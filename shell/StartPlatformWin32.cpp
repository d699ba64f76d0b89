// The start sequence's platform on Windows: the named mutex of the session,
// the mailslot for the hand-over, the catalogue below the program folder.
#include <windows.h>
#include <shellapi.h>

// windows.h maps SendMessage to SendMessageW, which would rename ours.
#undef SendMessage

#include <cstdio>
#include <cstdlib>

#include "shell/HandOver.h"
#include "shell/InterfaceLanguage.h"
#include "shell/SettingsLocation.h"
#include "shell/StartPlatform.h"
#include "shell/sMailSlot.h"
#include "shell/win32/WideText.h"

namespace banvero {

namespace {

constexpr const char* kNoMutexReason =
    "Banvero cannot start: the session's instance mutex \"BanveroWindowIdent\" cannot be made.\n";

std::string CurrentFolder() {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return {};
  std::wstring buffer(length, L'\0');
  const DWORD written = ::GetCurrentDirectoryW(length, buffer.data());
  if (written == 0 || written >= length) return {};
  buffer.resize(written);
  // "C:\" of a drive's root: the name is joined with a separator of its own.
  if (buffer.back() == L'\\' || buffer.back() == L'/') buffer.pop_back();
  return Utf8FromWide(buffer);
}

// The user's language: the locale variables when set (as under Wine or a
// POSIX shell), else the user's Windows locale ("ru-RU" becomes "ru_RU").
std::string InterfaceLocaleCode() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return UserLocaleCode();
  }
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return "en";
  std::string code = Utf8FromWide(name);
  for (char& c : code) {
    if (c == '-') c = '_';
  }
  return code;
}

std::vector<std::string> WideCommandLineArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace

TStartPlatform WindowsStartPlatform(TInstanceLock& lock, std::function<TScreenSize()> screenSize,
                                    std::function<void()> runEditor) {
  TStartPlatform platform;
  platform.acquireInstanceLock = [&lock] { return lock.Acquire(""); };
  platform.releaseInstanceLock = [&lock] { lock.Release(); };
  platform.sendHandOver = [](const std::string& text) {
    TsMailSlot messenger("");
    messenger.SetMailBox(kHandOverMailBox);
    // A mailslot not made yet belongs to an instance that is starting.
    const ULONGLONG deadline = ::GetTickCount64() + kHandOverTimeoutMs;
    for (;;) {
      const TMailSendResult result = messenger.HandOver(".", text);
      if (result != TMailSendResult::NoReceiver || ::GetTickCount64() + kHandOverRetryMs >= deadline) return result;
      ::Sleep(kHandOverRetryMs);
    }
  };
  platform.tell = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
  platform.noLockReason = kNoMutexReason;
  platform.screenSize = std::move(screenSize);
  platform.fileExists = RegularFileExists;
  platform.runEditor = std::move(runEditor);
  platform.useUserLanguage = [] { UseLanguage(ProgramFolder(), InterfaceLocaleCode()); };
  return platform;
}

std::vector<std::string> StartArguments(int, const char* const*) {
  std::vector<std::string> arguments = WideCommandLineArguments();
  if (arguments.empty()) return arguments;
  const bool viewOnly = arguments.size() >= 2 && IsViewOnlyKeyword(arguments[0]);
  std::string& file = viewOnly ? arguments[1] : arguments[0];
  const std::string absolute = HandOverArgument(file, CurrentFolder(), RegularFileExists);
  if (absolute != file) {
    // A name made absolute was joined with '/'; Windows shows its own separator.
    file = absolute;
    for (char& c : file) {
      if (c == '/') c = '\\';
    }
  }
  return arguments;
}

}  // namespace banvero
