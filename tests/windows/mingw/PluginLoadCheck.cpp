// Checks of plug-in loading on Windows, run under Wine by plugin_load_test.sh:
//
//   plugin-load-check launch                     the presence tests and launches of the
//                                                stand-in plug-ins beside this program
//   plugin-load-check trust PATH STATE [REASON]  the trust check (trusted|missing|refused)
//   plugin-load-check load PATH loads|fails      loading with the program folder's search rules
//   plugin-load-check exports PATH ENTRY exported|missing
//
// Every check prints "ok: ..." or "FAIL: ..."; the exit code is 0 only when
// all passed. Paths are UTF-8 (command lines arrive as UTF-16).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/MessageCatalogue.h"
#include "shell/PeExports.h"
#include "shell/PluginLaunch.h"
#include "shell/PluginLibrary.h"
#include "shell/ScriptedMessagePresenter.h"
#include "shell/win32/WideText.h"
#include "tests/windows/mingw/CheckReport.h"

namespace banvero {
namespace {

using check::Check;
using check::ProgramFolderOfThis;

// The first argument picks one of four checks, and each compares what the plug-in code reports
// with an expectation from the command line or, for launches, from a table. Results go through
// Check, which prints them and counts failures, and wmain turns the count into the exit status.
// The launch check loads the fixture DLLs beside the program; their start entries leave a name in
// an environment variable, which StartedEntry reads after each launch.
std::string StateName(TPluginFileState state) {
  switch (state) {
    case TPluginFileState::Trusted: return "trusted";
    case TPluginFileState::Missing: return "missing";
    case TPluginFileState::Refused: return "refused";
  }
  return "?";
}

std::string StartedEntry() {
  wchar_t value[64] = {};
  // Returns the length without the terminator, or the size needed when the buffer is too small. So
  // 0 means no entry ran, and 64 or more means nothing usable was copied.
  const DWORD length = ::GetEnvironmentVariableW(L"BANVERO_FIXTURE_STARTED", value, 64);
  ::SetEnvironmentVariableW(L"BANVERO_FIXTURE_STARTED", nullptr);
  return length > 0 && length < 64 ? Utf8FromWide(value) : "";
}

// ---------------------------------------------------------------- launch

struct TLaunchCase {
  TPluginKind kind;
  // Passed to the launch as it stands, not taken from DetectPlugins, so a row can contradict
  // detection: Flash is launched as absent, Spell as present.
  bool present;
  TPluginLaunchResult result;
  const char* started;   // the entry that ran, "" for none
  int messages;          // boxes shown
  const char* what;
};

void CheckLaunches(const std::string& folder) {
  // Beside this program: BV_Flash.dll (version 1, its entries), BV_Preview.dll
  // (version 2, older than the editor takes), BV_Spell.dll (no entries).
  Check(PluginPath(folder, "BV_Flash") == folder + "BV_Flash.dll", "the plug-in path names BV_Flash.dll");

  const TPluginPresence presence = DetectPlugins(folder);
  Check(presence.flash, "the flash plug-in is present (its export directory names StartFlash)");
  Check(presence.preview, "the preview plug-in is present (its version is checked at launch)");
  Check(!presence.spell, "the spell plug-in without StartSpell is not present");
  Check(!presence.font, "no font plug-in");
  Check(presence.refused.empty(), "nothing refused in a folder of the user's own");

  TScriptedMessagePresenter presenter;
  // The presenter is local to this function, so it has to be unregistered before the return.
  SetMessagePresenter(&presenter);
  const std::vector<TLaunchCase> cases = {
      {TPluginKind::Flash, true, TPluginLaunchResult::Done, "StartFlash", 0, "the flash plug-in starts"},
      {TPluginKind::Flash, false, TPluginLaunchResult::NotPresent, "", 1, "an absent plug-in is not loaded"},
      {TPluginKind::Preview, true, TPluginLaunchResult::TooOld, "", 1, "a preview plug-in of version 2 is too old"},
      {TPluginKind::Spell, true, TPluginLaunchResult::EntryMissing, "", 1, "a plug-in without its entries is refused"},
  };
  for (const TLaunchCase& c : cases) {
    // Forgets the boxes of the case before, so the count below belongs to this launch alone.
    presenter.Forget();
    // Document and settings stay unset, which the fixtures' start entries allow because they
    // ignore their arguments.
    TPluginLaunchRequest request;
    request.kind = c.kind;
    request.programFolder = folder;
    request.present = c.present;
    std::string title;
    // Keeps only the last title set; it is compared after the launch has returned.
    request.setTitle = [&title](const std::string& text) { title = text; };
    const TPluginLaunchResult result = LaunchPlugin(request);
    // Called once per launch, whatever the result: reading also deletes the variable, so a name
    // cannot carry over into the next case.
    const std::string started = StartedEntry();
    Check(result == c.result, std::string(c.what) + ": result " + std::to_string(static_cast<int>(result)));
    Check(started == c.started, std::string(c.what) + ": entry run '" + started + "'");
    Check(static_cast<int>(presenter.Shown().size()) == c.messages,
          std::string(c.what) + ": " + std::to_string(presenter.Shown().size()) + " message(s)");
    if (c.result == TPluginLaunchResult::Done) Check(title == "Banvero - Flash-Module", "the title while it runs: " + title);
  }
  SetMessagePresenter(nullptr);

  // Nothing is resolved against the working folder, even where the file is.
  ::SetCurrentDirectoryW(WideFromUtf8(folder).c_str());
  // The drive letter and colon; the folder must therefore begin with a drive.
  const std::string drive = folder.substr(0, 2);
  for (const std::string& relative : {std::string("BV_Flash.dll"), std::string(".\\BV_Flash.dll"), drive + "BV_Flash.dll",
                                      folder.substr(2) + "BV_Flash.dll"}) {
    TPluginLibrary library;
    Check(!library.Load(relative) && library.Check().state == TPluginFileState::Missing,
          "a relative path is not loaded: " + relative);
  }
  TPluginLibrary library;
  Check(library.Load(folder + "BV_Flash.dll") && library.Entry("StartFlash") != nullptr &&
            library.Entry("StartSpell") == nullptr,
        "the absolute path loads and gives its entries");
  // Freed so that the same object can be used for the two failing loads below.
  library.Free();
  Check(!library.Load(folder + "BV_Missing.dll") && library.Check().state == TPluginFileState::Missing,
        "a missing file is not loaded");
  Check(!library.Load(folder + "notes.dll") && library.Check().state == TPluginFileState::Trusted,
        "a file that is no DLL passes the trust check but does not load");
}

}  // namespace
}  // namespace banvero

int wmain(int argc, wchar_t** argv) {
  using namespace banvero;
  std::vector<std::string> args;
  // Converted to UTF-8 because the paths and the expected words are compared and passed on in that
  // form.
  for (int i = 1; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
  if (args.size() == 1 && args[0] == "launch") {
    // The folder ends in a backslash, which the launch checks rely on when they append file names.
    CheckLaunches(ProgramFolderOfThis());
  } else if ((args.size() == 3 || args.size() == 4) && args[0] == "trust") {
    const TPluginFileCheck check = CheckPluginFile(args[1]);
    // Without a fourth argument the reason is not compared, only printed.
    const bool reasonOk = args.size() == 3 || check.why == args[3];
    Check(StateName(check.state) == args[2] && reasonOk,
          args[1] + ": " + StateName(check.state) + (check.why.empty() ? "" : " (" + check.why + ")"));
  } else if (args.size() == 3 && args[0] == "load") {
    TPluginLibrary library;
    const bool loads = library.Load(args[1]);
    // Only the word "loads" expects success; any other word expects the load to fail.
    Check(loads == (args[2] == "loads"), args[1] + (loads ? " loads" : " does not load"));
  } else if (args.size() == 4 && args[0] == "exports") {
    // Any answer other than Exported counts as lacking the entry.
    const bool exported = PeFileExportsSymbol(args[1], args[2].c_str()) == TPeExport::Exported;
    Check(exported == (args[3] == "exported"), args[1] + (exported ? " exports " : " lacks ") + args[2]);
  } else {
    std::fprintf(stderr, "usage: plugin-load-check launch | trust PATH STATE [REASON] | load PATH loads|fails | "
                         "exports PATH ENTRY exported|missing\n");
    // Distinct from 1, so a wrong call can be told from a failed check.
    return 2;
  }
  return check::ExitStatus();
}
