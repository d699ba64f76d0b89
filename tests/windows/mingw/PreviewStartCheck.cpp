// The preview plug-in launched as the editor launches it, run under Wine by
// preview_start_test.sh from the program folder that holds BV_Preview.dll and
// Qt: presence test, version check and start entry through LaunchPlugin, with
// a two-command document on a 2x16 board. The start entry returns once its
// window is closed; this program then reports how the launch ended.
//
//   preview-start-check    prints "ok: ..." or "FAIL: ..."; exit code 0 when all passed
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/StrokeArray.h"
#include "shell/PluginLaunch.h"
#include "shell/win32/WideText.h"
#include "tests/windows/mingw/CheckReport.h"

namespace {

using banvero::check::Check;
using banvero::check::ProgramFolderOfThis;

}  // namespace

int main() {
  using namespace banvero;
  const std::string folder = ProgramFolderOfThis();
  const TPluginPresence presence = DetectPlugins(folder);
  Check(presence.preview, "BV_Preview.dll is present beside the program");
  Check(presence.refused.empty(), "no plug-in refused");

  TStrokeArray document;
  document.SetLibrary(1);  // 2x16
  document.Add(20, "BANVERO PREVIEW");
  document.Add(9, "5");
  TPluginLaunchRequest request;
  request.kind = TPluginKind::Preview;
  request.programFolder = folder;
  request.present = presence.preview;
  request.document = &document;
  std::string title;
  request.setTitle = [&title](const std::string& text) {
    title = text;
    std::printf("title: %s\n", text.c_str());
    std::fflush(stdout);
  };
  const TPluginLaunchResult result = LaunchPlugin(request);
  Check(result == TPluginLaunchResult::Done,
        "the preview ran and its window was closed (result " + std::to_string(static_cast<int>(result)) + ")");
  Check(title == "Banvero - Preview File", "the editor's title while it ran: " + title);
  return banvero::check::ExitStatus();
}
