/*
 * Gives plug-ins access to the current document through plain C functions. The document is a
 * global pointer that must be set before a plug-in calls back; without it the name is empty and a
 * text replacement does nothing.
 */
#include "shell/PluginHost.h"

#include <string>

#include "core/CodePage.h"
#include "core/CommandCatalogue.h"
#include "core/StrokeArray.h"

namespace banvero {

namespace {
TStrokeArray* g_document = nullptr;
}

void SetPluginDocument(TStrokeArray* document) { g_document = document; }

TStrokeArray* PluginDocument() { return g_document; }

extern "C" const char* BanveroCommandName(std::uint8_t code) {
  // The static string keeps the characters alive after the return, so a plug-in that needs two
  // names at once must copy the first.
  static std::string name;
  name = g_document != nullptr ? CommandName(g_document->Library(), code) : std::string();
  return name.c_str();
}

extern "C" void* BanveroHostFunction(std::uint32_t id) {
  if (id != kHostCommandNameFunction) return nullptr;
  return reinterpret_cast<void*>(&BanveroCommandName);
}

extern "C" void BanveroReplaceText(std::int32_t commandNumber, const char* text) {
  if (g_document == nullptr || text == nullptr) return;
  // The document takes Windows-1251 text and stores it in the board's code page.
  g_document->SetText(commandNumber, Utf8ToWin1251(text));
}

}  // namespace banvero
