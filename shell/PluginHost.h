#pragma once
// The functions the editor hands to the preview and spell-check plug-ins.
// They are plain C functions without a context, so they act on the document
// of the plug-in that runs now (set by the launch, cleared afterwards).
#include <cstdint>

namespace banvero {

class TStrokeArray;

extern "C" {
// Command-name function: the name of a command code in the current library
// and interface language (UTF-8). Valid until the next call.
using TCommandNameFunc = const char* (*)(std::uint8_t code);
// Host function lookup: id 1 gives the command-name function, others nullptr.
using THostFunctionLookup = void* (*)(std::uint32_t id);
// Text-replace callback: replaces the text (UTF-8) of a command of the main document.
using TTextReplaceFunc = void (*)(std::int32_t commandNumber, const char* text);

void* BanveroHostFunction(std::uint32_t id);
const char* BanveroCommandName(std::uint8_t code);
void BanveroReplaceText(std::int32_t commandNumber, const char* text);
}

inline constexpr std::uint32_t kHostCommandNameFunction = 1;

// The document the host functions act on; nullptr when no plug-in runs.
void SetPluginDocument(TStrokeArray* document);
TStrokeArray* PluginDocument();

}  // namespace banvero
