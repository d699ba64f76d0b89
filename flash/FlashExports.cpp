// The exports of BV_Flash.so, with C linkage: Run (the stand-alone start),
// StartFlash and StopFlash (the editor's Flash-Module command) and
// QueryVersion. No exception leaves them.
#include <cstdint>

#include "core/PluginRecord.h"
#include "flash/FlashPlugin.h"

using banvero::TPluginRecord;

extern "C" {

BANVERO_PLUGIN_EXPORT void Run(void* window, void* instance, const char* commandLine, int show) {
  (void)window;
  (void)instance;
  (void)commandLine;
  (void)show;
  try {
    banvero::RunFlashWindow({});
  } catch (...) {
  }
}

BANVERO_PLUGIN_EXPORT std::int32_t StartFlash(void* window, TPluginRecord* record,
                                                               const char* fileName) {
  try {
    return banvero::StartFlashWindow(window, record, fileName, {});
  } catch (...) {
    return 1;
  }
}

BANVERO_PLUGIN_EXPORT std::int32_t StopFlash() {
  try {
    return banvero::StopFlashWindow();
  } catch (...) {
    return 0;
  }
}

BANVERO_PLUGIN_EXPORT std::uint32_t QueryVersion() { return banvero::kFlashPluginVersion; }
}
