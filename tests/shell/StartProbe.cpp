// A stand-in for the editor's start: runs the real start sequence (instance
// lock and hand-over mailbox in the runtime folder) and prints its outcome,
// so tests can start it as a second process.
#include <cstdio>

#include "shell/UserFolders.h"
#include "shell/StartPlatform.h"

int main(int argc, char** argv) {
  using namespace banvero;
  TInstanceLock lock;
  const TStartPlatform platform = LinuxStartPlatform(
      lock, RuntimeFolder(), [] { return TScreenSize{1024, 768}; }, [] { std::puts("editor"); });
  const TStartResult result = RunStartSequence(StartArguments(argc, argv), platform);
  const char* names[] = {"no-lock", "handed-over", "handover-unanswered", "screen-too-small", "view-only", "ran-editor"};
  std::puts(names[static_cast<int>(result.outcome)]);
  return result.exitCode;
}
