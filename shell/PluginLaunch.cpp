/*
 * Finds, starts and stops the preview, spell-check and flash plug-ins, driven by one table of
 * descriptors. DetectPlugins records what is there, and the caller passes that finding back in the
 * request. RunPluginCommand wraps LaunchPlugin in the enter and leave calls of the frame;
 * LaunchPlugin loads the library, checks its version and entries, and then runs the start entry.
 * While that entry runs, two globals are set: the document for the host functions and the stop
 * entry for StopRunningPlugin.
 */
#include "shell/PluginLaunch.h"

#include <array>
#include <memory>

#include "core/DeviceLibrary.h"
#include "core/PluginRecord.h"
#include "core/StrokeArray.h"
#include "core/Translation.h"
#include "shell/MessageCatalogue.h"
#include "shell/PluginHost.h"
#include "shell/PluginLibrary.h"
#include "shell/sIni.h"

namespace banvero {

namespace {

extern "C" {
using TQueryVersion = std::uint32_t (*)();
using TStopEntry = std::int32_t (*)();
using TStartPreview = std::int32_t (*)(void* window, TPluginRecord* record, THostFunctionLookup lookup);
using TStartSpell = std::int32_t (*)(void* window, TPluginRecord* record, TTextReplaceFunc replace,
                                     std::int32_t spellerLanguage);
using TStartFlash = std::int32_t (*)(void* window, TPluginRecord* record, const char* fileName);
}

// Fail shows no box for this value and only returns the result.
constexpr int kNoMessage = -1;
constexpr unsigned kDoubleBoardMessage = 19;
constexpr unsigned kTooOldMessage = 12;

// PluginDescriptor uses the kind as an index, so the entries must stand in the order of the
// TPluginKind values.
constexpr std::array<TPluginDescriptor, 3> kDescriptors{{
    {TPluginKind::Preview, "BV_Preview", "StartPreview", "StopPreview", 3, kActivityPreview, N_("Preview File"),
     N_("Preview"), 9, 10, 10},
    {TPluginKind::Spell, "BV_Spell", "StartSpell", "StopSpell", 2, kActivitySpell, N_("Spell Check"), N_("Spelling"),
     kNoMessage, kNoMessage, 17},
    {TPluginKind::Flash, "BV_Flash", "StartFlash", "StopFlash", 1, kActivityFlash, N_("Flash-Module"), N_("Flash"), 9, 10,
     10},
}};

// Not nullptr only around the start call; StopRunningPlugin takes this as the sign that a plug-in
// is running.
TStopEntry g_runningStop = nullptr;

TPluginLaunchResult Fail(int message, TMessageIcon icon, TPluginLaunchResult result) {
  if (message != kNoMessage) ShowNumberedMessage(static_cast<unsigned>(message), {}, {TMessageButtons::Ok, icon});
  return result;
}

std::unique_ptr<TPluginRecord> MakeRecord(const TPluginLaunchRequest& request) {
  // Without a document the language and the geometry keep these zeros.
  auto record = std::make_unique<TPluginRecord>();  // zero-filled
  if (request.document != nullptr) {
    const TGeometry geometry = LibraryGeometry(request.document->Library());
    record->Language = request.document->Language();
    record->SymbolsPerLine = geometry.symbols;
    record->LineCount = geometry.lines;
  }
  record->Settings = request.settings;
  record->Commands = request.document;
  return record;
}

int SpellerLanguage(const TPluginLaunchRequest& request) {
  return request.settings != nullptr ? request.settings->ReadInteger("Common", "SpellLang", 0) : 0;
}

// Calls the start entry with the plug-in's arguments; false when it raised an error.
bool CallStart(const TPluginLaunchRequest& request, void* start, TPluginRecord* record) {
  // The host functions have no context argument, so the document must be in place before the
  // plug-in can call them.
  SetPluginDocument(request.document);
  // The start entry's return value is ignored; only an exception counts as a failure.
  bool ok = true;
  try {
    // The start pointer carries no type, so the kind alone picks the signature it is called with.
    // It must therefore come from the descriptor of the same kind.
    switch (request.kind) {
      case TPluginKind::Preview:
        reinterpret_cast<TStartPreview>(start)(request.applicationWindow, record, &BanveroHostFunction);
        break;
      case TPluginKind::Spell:
        reinterpret_cast<TStartSpell>(start)(request.applicationWindow, record, &BanveroReplaceText,
                                             SpellerLanguage(request));
        break;
      case TPluginKind::Flash:
        reinterpret_cast<TStartFlash>(start)(request.applicationWindow, record, nullptr);
        break;
    }
  } catch (...) {
    ok = false;
  }
  // Reached after an exception as well, since the handler above swallows it.
  SetPluginDocument(nullptr);
  return ok;
}

}  // namespace

const TPluginDescriptor& PluginDescriptor(TPluginKind kind) { return kDescriptors[static_cast<int>(kind)]; }

TPluginPresence DetectPlugins(const std::string& programFolder) {
  // These three are loaded only when launched, so their symbol tables answer
  // now; a file the trust rule refuses counts as absent and says why.
  TPluginPresence presence;
  // Besides answering, it adds refused files to the list, so the order of the three calls below is
  // the order of their reports.
  auto exports = [&](TPluginKind kind) {
    const TPluginDescriptor& plugin = PluginDescriptor(kind);
    const std::string path = PluginPath(programFolder, plugin.baseName);
    const TPluginFileCheck check = CheckPluginFile(path);
    if (check.state == TPluginFileState::Refused) presence.refused.push_back(check);
    // Any state other than Trusted counts as absent, but only Refused is reported.
    if (check.state != TPluginFileState::Trusted) return false;
    return LibraryDeclaresExport(path, plugin.startEntry);
  };
  presence.preview = exports(TPluginKind::Preview);
  presence.spell = exports(TPluginKind::Spell);
  presence.flash = exports(TPluginKind::Flash);
  // The font library is loaded at start anyway; it counts only if it loads.
  TPluginLibrary font;
  // The entry is asked for only after a successful load; a library that loads without "LoadFont"
  // does not count as present.
  presence.font = font.Load(PluginPath(programFolder, "BV_Font")) && font.Entry("LoadFont") != nullptr;
  if (font.Check().state == TPluginFileState::Refused) presence.refused.push_back(font.Check());
  return presence;
}

// The checks run in a fixed order, each with its own result: presence, loading, version, entries.
// No title is set and no plug-in start entry is called until all of them have passed.
TPluginLaunchResult LaunchPlugin(const TPluginLaunchRequest& request) {
  const TPluginDescriptor& plugin = PluginDescriptor(request.kind);
  // This is the caller's earlier finding; the disk is not looked at again here.
  if (!request.present) return Fail(plugin.notPresentMessage, TMessageIcon::Information, TPluginLaunchResult::NotPresent);
  TPluginLibrary library;
  if (!library.Load(PluginPath(request.programFolder, plugin.baseName))) {
    return Fail(plugin.damagedMessage, TMessageIcon::Error, TPluginLaunchResult::LoadFailed);
  }
  const auto queryVersion = reinterpret_cast<TQueryVersion>(library.Entry("QueryVersion"));
  // A library without QueryVersion counts as too old. With a minVersion of 3, version 2 is refused
  // and 3 passes.
  if (queryVersion == nullptr || queryVersion() < plugin.minVersion) {
    return Fail(kTooOldMessage, TMessageIcon::Error, TPluginLaunchResult::TooOld);
  }
  void* start = library.Entry(plugin.startEntry);
  // Required although it is not called here: without it StopRunningPlugin could not end the
  // running plug-in.
  const auto stop = reinterpret_cast<TStopEntry>(library.Entry(plugin.stopEntry));
  if (start == nullptr || stop == nullptr) {
    return Fail(plugin.entryMissingMessage, TMessageIcon::Error, TPluginLaunchResult::EntryMissing);
  }
  // The record lives until this function returns, so it covers the whole start call but nothing
  // after it.
  const std::unique_ptr<TPluginRecord> record = MakeRecord(request);
  g_runningStop = stop;
  if (request.setTitle) request.setTitle("Banvero - " + Tr(plugin.menuCaption));
  const bool ok = CallStart(request, start, record.get());
  // CallStart turns a plug-in's exception into false, so this reset follows a failed start too.
  g_runningStop = nullptr;
  return ok ? TPluginLaunchResult::Done : TPluginLaunchResult::StartFailed;
}

TPluginLaunchResult RunPluginCommand(const TPluginLaunchRequest& request, const TPluginFrame& frame) {
  // Refused before enter is called, so this early return needs no matching leave.
  if (request.document != nullptr && IsDoubleBoard(request.document->Library())) {
    return Fail(kDoubleBoardMessage, TMessageIcon::Information, TPluginLaunchResult::Refused);
  }
  const TPluginDescriptor& plugin = PluginDescriptor(request.kind);
  if (frame.enter) frame.enter(plugin.activity, Tr(plugin.statusWord));
  // This value stands if LaunchPlugin throws.
  TPluginLaunchResult result = TPluginLaunchResult::StartFailed;
  try {
    result = LaunchPlugin(request);
  } catch (...) {
    // Left below like every other ending.
  }
  // Runs for each outcome of the launch, so the activity set by enter does not outlast the
  // command.
  if (frame.leave) frame.leave();
  if (request.kind == TPluginKind::Preview && request.setTitle) request.setTitle("Banvero");
  return result;
}

// The empty result means that nothing was running, which keeps it apart from a stop entry that
// returns 0. The pointer is not cleared here; LaunchPlugin does that once the start entry has
// returned.
std::optional<std::int32_t> StopRunningPlugin() {
  if (g_runningStop == nullptr) return std::nullopt;
  return g_runningStop();
}

}  // namespace banvero
