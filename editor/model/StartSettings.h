#pragma once
// The values the main window reads from the settings file at creation,
// brought into their limits. Reading is separate from the window so the
// limits can be checked against a real settings file without a screen.
#include <string>
#include <vector>

#include "core/SettingsSource.h"

namespace banvero {

inline constexpr int kDesignMinWidth = 510;
inline constexpr int kDesignMinHeight = 350;
inline constexpr int kMaxFormWidth = 1024;
inline constexpr int kMaxFormHeight = 768;

struct TWindowGeometry {
  int left = 0;
  int top = 0;
  int width = 570;
  int height = 400;
  int state = 0;  // 0 normal, 1 minimised, 2 maximised
};

TWindowGeometry ReadWindowGeometry(const TSettingsSource& settings, int screenWidth, int screenHeight,
                                   int minWidth = kDesignMinWidth, int minHeight = kDesignMinHeight);

// A stored device address brought into 0..255.
int ReadAddress(const TSettingsSource& settings, const char* key);

// The library index given as the second command-line argument, or -1.
int CommandLineLibrary(const std::vector<std::string>& args);

// The library the Device Library menu selects at start: the command-line
// library, else the stored one; anything that is no library selects the last (12).
int StartLibraryIndex(int commandLineLibrary, int lastLibrary);

// Interface language 0..2 from "Lang"; a settings file without it (the first
// start) gives `unsetLanguage`, the language the environment asks for.
int ReadLanguage(const TSettingsSource& settings, int unsetLanguage = 0);

}  // namespace banvero
