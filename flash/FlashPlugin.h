#pragma once
// The start and stop of the Flash Sender behind the exports of BV_Flash.so:
// the stand-alone start (Run), the start hosted by the editor (StartFlash)
// and the host's close request (StopFlash). Tests call these with their own
// runtime folder and scripted dialogs.
#include <cstdint>
#include <functional>
#include <string>

#include "core/PluginRecord.h"

namespace banvero {

class TFlashDialogs;
class TFlashForm;

inline constexpr const char* kFlashInstanceLock = "BV_FlashWindowIdent";
inline constexpr std::uint32_t kFlashPluginVersion = 1;

struct TFlashStartOptions {
  std::string RuntimeFolder;          // where the single-instance lock lives; empty: the user's
  TFlashDialogs* Dialogs = nullptr;   // null: the window's own message boxes and file dialogs
  std::function<void(TFlashForm&)> OnShown;  // called once the window is open
  std::string Module;                 // a module spec in place of the settings' (tests)
};

// Stand-alone: English or the editor's language and last folder from the
// editor's settings file, when there is one.
void RunFlashWindow(const TFlashStartOptions& options);
// Hosted: the record is copied at once; always 1.
std::int32_t StartFlashWindow(void* hostWindow, const TPluginRecord* record, const char* fileName,
                              const TFlashStartOptions& options);
// Posts a close request to the open window; 1 when there was one to post to.
std::int32_t StopFlashWindow();

}  // namespace banvero
