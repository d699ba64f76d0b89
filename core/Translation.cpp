/*
 * Passes texts through the installed translator, or returns them unchanged without one.
 */
#include "Translation.h"

#include <atomic>

namespace banvero {

namespace {
std::atomic<TextTranslator> g_translator{nullptr};
}

void SetTextTranslator(TextTranslator translator) { g_translator.store(translator); }

std::string Tr(std::string_view english) {
  // Loaded once, so the test and the call use the same pointer.
  const TextTranslator translator = g_translator.load();
  return translator ? translator(english) : std::string(english);
}

}  // namespace banvero
