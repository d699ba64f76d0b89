// A plug-in for the editor's launch tests, built as a preview, a spell
// checker or a flash module by compile definitions. Its start entry behaves
// like a modal window: it keeps the application's events running until its
// stop entry is called (or a few seconds pass), and it writes what it was
// given and what happened into the file named by "Test"/"Report" of the
// host's settings.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/PluginRecord.h"
#include "core/SettingsSource.h"

namespace {

std::string g_report;
bool g_stopped = false;

void Report(const std::string& line) {
  if (g_report.empty()) return;
  if (std::FILE* file = std::fopen(g_report.c_str(), "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

void Begin(const banvero::TPluginRecord* record) {
  const auto* settings = static_cast<const banvero::TSettingsSource*>(record->Settings);
  g_report = settings != nullptr ? settings->ReadString("Test", "Report", "") : std::string();
  g_stopped = false;
  Report("start language " + std::to_string(record->Language) + " symbols " + std::to_string(record->SymbolsPerLine) +
         " lines " + std::to_string(record->LineCount) + " commands " + (record->Commands ? "set" : "null"));
}

// Runs the host's events until stopped, as a modal window's loop does.
void RunUntilStopped() {
  QElapsedTimer clock;
  clock.start();
  while (!g_stopped && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  Report(g_stopped ? "stopped" : "timed out");
}

std::int32_t Stop() {
  g_stopped = true;
  return 1;
}

}  // namespace

extern "C" {

std::uint32_t QueryVersion() { return 3; }

#ifdef LAUNCH_PREVIEW
std::int32_t StartPreview(void*, banvero::TPluginRecord* record, void* (*lookup)(std::uint32_t)) {
  Begin(record);
  using NameFunc = const char* (*)(std::uint8_t);
  const auto name = reinterpret_cast<NameFunc>(lookup(1));
  Report(std::string("name255 ") + (name != nullptr ? name(255) : "none"));
  RunUntilStopped();
  return 0;
}
std::int32_t StopPreview() { return Stop(); }
#endif

#ifdef LAUNCH_SPELL
std::int32_t StartSpell(void*, banvero::TPluginRecord* record, void (*replace)(std::int32_t, const char*),
                        std::int32_t spellerLanguage) {
  Begin(record);
  Report("speller " + std::to_string(spellerLanguage));
  replace(0, "CHECKED");
  RunUntilStopped();
  return 0;
}
std::int32_t StopSpell() { return Stop(); }
#endif

#ifdef LAUNCH_FLASH
std::int32_t StartFlash(void*, banvero::TPluginRecord* record, const char* fileName) {
  Begin(record);
  Report(std::string("file ") + (fileName != nullptr ? fileName : "null"));
  RunUntilStopped();
  return 1;
}
std::int32_t StopFlash() { return Stop(); }
#endif
}
