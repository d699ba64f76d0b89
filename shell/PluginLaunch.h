#pragma once
// Launching the preview, spell-check and flash-module plug-ins: the presence
// tests at the editor's creation and the launch of one plug-in for the
// duration of its start entry, with the version checks and messages of each.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/PluginTrust.h"

namespace banvero {

class TsIni;
class TStrokeArray;

enum class TPluginKind { Preview, Spell, Flash };

// The plug-in activity of the main window while a plug-in runs.
enum TPluginActivity : int { kActivityNone = 0, kActivityPreview = 2, kActivitySpell = 3, kActivityFlash = 4 };

struct TPluginDescriptor {
  TPluginKind kind;
  const char* baseName;       // "BV_Preview", loaded as BV_Preview.so
  const char* startEntry;
  const char* stopEntry;
  std::uint32_t minVersion;   // QueryVersion below this is too old
  int activity;
  const char* menuCaption;    // English; the title shows its translation
  const char* statusWord;     // status-bar panel 1 while it runs
  int notPresentMessage;      // -1: nothing is shown
  int damagedMessage;         // does not load, or an entry is missing; -1: nothing
  int entryMissingMessage;
};

const TPluginDescriptor& PluginDescriptor(TPluginKind kind);

struct TPluginPresence {
  bool preview = false;
  bool spell = false;
  bool flash = false;
  bool font = false;
  // Libraries that are there but were not loaded, each with the reason why
  // (English); the window tells the user instead of treating them as missing.
  std::vector<TPluginFileCheck> refused;
};

// Each library must export its start entry, read from its symbol table
// without loading it; the font library, loaded at start, must also load and
// export LoadFont.
TPluginPresence DetectPlugins(const std::string& programFolder);

enum class TPluginLaunchResult {
  Refused,       // a double-board library: message 19, nothing loaded
  NotPresent,
  LoadFailed,
  TooOld,        // QueryVersion missing or too low
  EntryMissing,  // start or stop entry missing
  StartFailed,   // the start entry raised an error
  Done,
};

struct TPluginLaunchRequest {
  TPluginKind kind = TPluginKind::Preview;
  std::string programFolder;
  bool present = false;            // the presence flag from the editor's creation
  TStrokeArray* document = nullptr;  // the main document
  TsIni* settings = nullptr;         // the editor's store, shared with the plug-in
  void* applicationWindow = nullptr;
  std::function<void(const std::string& title)> setTitle;
};

// The window's part of a launch: busy lock, activity and status word.
struct TPluginFrame {
  std::function<void(int activity, const std::string& statusWord)> enter;
  std::function<void()> leave;  // LeaveBusyLock with resume; activity back to 0
};

// The launch steps alone: load, check, fill the record, set the title, call
// the start entry, free the record and unload. The first failing step shows
// its message.
TPluginLaunchResult LaunchPlugin(const TPluginLaunchRequest& request);

// The whole command: refuses double-board libraries with message 19, enters
// the frame, launches, and leaves the frame in every case. After a preview
// the title is "Banvero" again.
TPluginLaunchResult RunPluginCommand(const TPluginLaunchRequest& request, const TPluginFrame& frame);

// Calls the stop entry of the plug-in that runs now, if any (the session is
// ending), and gives its result; nullopt when none runs.
std::optional<std::int32_t> StopRunningPlugin();

}  // namespace banvero
