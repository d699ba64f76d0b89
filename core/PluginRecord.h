#pragma once
// The parameter record the editor hands to a plug-in's start entry: five
// fields in a fixed order. The two references are pointer-sized, so the record
// is 20 bytes on a 32-bit platform and 32 bytes on a 64-bit one. The caller
// allocates it zero-filled and frees it when the start entry returns; a
// plug-in copies it at entry.
#include <cstdint>

// Marks a plug-in's entries for export: the DLL's export table on Windows,
// default visibility elsewhere (the rest of a plug-in stays hidden).
#ifdef _WIN32
#define BANVERO_PLUGIN_EXPORT __declspec(dllexport)
#else
#define BANVERO_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

namespace banvero {

extern "C" {
struct TPluginRecord {
  std::int32_t Language;        // 1 = Russian, anything else English (2 = Georgian in the editor)
  std::int32_t SymbolsPerLine;  // of the editor's current device library
  std::int32_t LineCount;       // of the editor's current device library
  void* Settings;               // the editor's settings store (banvero::TsIni*), owned by the editor
  void* Commands;               // the editor's current document (banvero::TStrokeArray*), owned by the editor
};
}

static_assert(sizeof(void*) != 8 || sizeof(TPluginRecord) == 32, "64-bit record layout");
static_assert(sizeof(void*) != 4 || sizeof(TPluginRecord) == 20, "32-bit record layout");

}  // namespace banvero
