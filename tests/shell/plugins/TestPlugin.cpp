// A small plug-in for the launch tests, built in several variants by compile
// definitions. It reports what it received into the file named by the
// settings key "Test"/"Report" of the host's store.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/PluginRecord.h"
#include "core/SettingsSource.h"

namespace {

// Settings is an untyped pointer, so the host must have put a TSettingsSource there. A null
// pointer or a missing key gives an empty path, which turns Report into a no-op.
std::string ReportPath(const banvero::TPluginRecord* record) {
  const auto* settings = static_cast<const banvero::TSettingsSource*>(record->Settings);
  return settings != nullptr ? settings->ReadString("Test", "Report", "") : std::string();
}

void Report(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  // Opened for appending and closed after each line, so earlier lines stay and each line is in the
  // file before the next call.
  if (std::FILE* file = std::fopen(path.c_str(), "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// Set by ReportRecord and used by later Report calls of the same start function, so ReportRecord
// must run first.
[[maybe_unused]] std::string g_reportPath;

[[maybe_unused]] void ReportRecord(const banvero::TPluginRecord* record) {
  g_reportPath = ReportPath(record);
  Report(g_reportPath, "language " + std::to_string(record->Language));
  Report(g_reportPath, "symbols " + std::to_string(record->SymbolsPerLine));
  Report(g_reportPath, "lines " + std::to_string(record->LineCount));
  Report(g_reportPath, std::string("commands ") + (record->Commands != nullptr ? "set" : "null"));
}

}  // namespace

extern "C" {

#ifdef PLUGIN_VERSION
std::uint32_t QueryVersion() { return PLUGIN_VERSION; }
#endif

#if defined(PLUGIN_PREVIEW) && !defined(PLUGIN_NO_START)
std::int32_t StartPreview(void*, banvero::TPluginRecord* record, void* (*lookup)(std::uint32_t)) {
#ifdef PLUGIN_THROWS
  // Thrown before ReportRecord, so this variant leaves no line in the report.
  throw std::runtime_error("preview failed");
#endif
  ReportRecord(record);
  using NameFunc = const char* (*)(std::uint8_t);
  // lookup returns an untyped pointer, so the cast must match the real signature; a null result is
  // reported as "none" and not called.
  const auto name = reinterpret_cast<NameFunc>(lookup(1));
  Report(g_reportPath, std::string("name255 ") + (name != nullptr ? name(255) : "none"));
  Report(g_reportPath, std::string("lookup2 ") + (lookup(2) != nullptr ? "set" : "null"));
  return 0;
}
#endif
#if defined(PLUGIN_PREVIEW) && !defined(PLUGIN_NO_STOP)
std::int32_t StopPreview() {
  return 42;
}
#endif

#if defined(PLUGIN_SPELL) && !defined(PLUGIN_NO_START)
std::int32_t StartSpell(void*, banvero::TPluginRecord* record, void (*replace)(std::int32_t, const char*),
                        std::int32_t spellerLanguage) {
  ReportRecord(record);
  Report(g_reportPath, "speller " + std::to_string(spellerLanguage));
  // Three replacements while the start call is still running: a UTF-8 text, an index meant to be
  // out of range and a null text.
  replace(0, "Исправлено");
  replace(99, "out of range");
  replace(0, nullptr);
  return 0;
}
#endif
#if defined(PLUGIN_SPELL) && !defined(PLUGIN_NO_STOP)
std::int32_t StopSpell() { return 1; }
#endif

#if defined(PLUGIN_FLASH)
std::int32_t StartFlash(void*, banvero::TPluginRecord* record, const char* fileName) {
  ReportRecord(record);
  // A null file name is written as "null", because adding a null pointer to a std::string is
  // undefined.
  Report(g_reportPath, std::string("file ") + (fileName != nullptr ? fileName : "null"));
  return 1;
}
std::int32_t StopFlash() { return 1; }
#endif

#if defined(PLUGIN_FONT)
// The body is empty: this variant offers the entry point and reports nothing.
void LoadFont(void*) {}
#endif
}
