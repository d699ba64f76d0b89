// A font plug-in for the editor's tests, built in variants by compile
// definitions. The full variant writes a solid glyph over character 'A' of
// table 0, and maps '#' to board code 0x7F and back.
#include <cstdint>

#include "editor/model/FontPluginEntries.h"

extern "C" {

#ifndef FONT_VERSION
#define FONT_VERSION 1
#endif
#ifndef FONT_POSITION
#define FONT_POSITION (0x41 * 8)
#endif

std::uint32_t QueryVersion() { return FONT_VERSION; }

#ifndef FONT_NO_NAME
const char* QueryName() {
#ifdef FONT_WINDOWS_NAME
  return "\xD8\xF0\xE8\xF4\xF2";  // a Cyrillic word in Windows-1251
#else
  return "Test Font";
#endif
}
#endif

std::uint32_t QueryPosition() { return FONT_POSITION; }

#ifdef FONT_SIZE
std::uint32_t QuerySize() { return FONT_SIZE; }
#endif

#ifndef FONT_NO_LOAD
void LoadFont(TFontStreamRef* stream) {
  for (int row = 0; row < 8 && stream->position < stream->size; ++row) stream->data[stream->position++] = 0xFF;
}
#endif

#ifdef FONT_TRANSLATE
std::uint8_t QueryTranslate(std::uint8_t code) { return code == '#' ? 0x7F : 0; }
std::uint8_t QueryUnTranslate(std::uint8_t code) { return code == 0x7F ? '#' : 0; }
#endif
}
