#include "shell/StartPlatform.h"

#include <unistd.h>

#include "shell/HandOver.h"
#include "shell/InterfaceLanguage.h"
#include "shell/SettingsLocation.h"
#include "shell/sMailSlot.h"

namespace banvero {

namespace {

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
    TsMailSlot messenger(runtimeFolder);
    messenger.SetMailBox(kHandOverMailBox);
    messenger.Send(".", text);
  };
  platform.screenSize = std::move(screenSize);
  platform.fileExists = RegularFileExists;
  platform.runEditor = std::move(runEditor);
  platform.useUserLanguage = [] { UseLanguage(ProgramFolder(), UserLocaleCode()); };
  return platform;
}

std::vector<std::string> StartArguments(int argc, const char* const* argv) {
  const std::string folder = CurrentFolder();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  if (arguments.empty()) return arguments;
  // The file is argument 1, or argument 2 after "VIEWONLY"; a library index stays as it is.
  const bool viewOnly = arguments.size() >= 2 && IsViewOnlyKeyword(arguments[0]);
  std::string& file = viewOnly ? arguments[1] : arguments[0];
  file = HandOverArgument(file, folder, RegularFileExists);
  return arguments;
}

}  // namespace banvero
