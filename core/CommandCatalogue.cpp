#include "CommandCatalogue.h"

#include <array>

#include "DeviceLibrary.h"
#include "Translation.h"

namespace banvero {

namespace {

constexpr std::array<const char*, 50> kNames{
    "",
    "Select Font 0",
    "Select Font 1",
    "Select Font 2",
    "Select Font 3",
    "Inverse On/Off",
    "Both Lines control",
    "Upper Line control",
    "Bottom Line control",
    "Delay N second's",
    "Clear screen",
    "Display time and temperature",
    "Display date",
    "Flash fill",
    "Random replace",
    "Blink",
    "TypeWriter mode",
    "Erase symbols one by one",
    "Expand string from center",
    "Close to center from sides",
    "Fly to screen from right",
    "Fly from screen to Left",
    "Fence replace",
    "Scroll string down",
    "Scroll string up",
    "Comb replace",
    "Arc down scroll",
    "Arc up scroll",
    "Balloon down scroll",
    "Balloon up scroll",
    "Drop symbols from Right side",
    "Drop symbols from Left side",
    "Lift symbols from Right side",
    "Lift symbols from Left side",
    "Horiz. string rotation one by one",
    "Horizontal string rotation",
    "Hor. string rotation one by one with replace",
    "Hor. string rotation with replace",
    "Vertical rotation symbols one by one",
    "Vertical rotation symbols",
    "Vert. rotation symbols one by one with replace",
    "Vert. rotation symbols with replace",
    "Display Date and Time",
    "Display Temperature",
    "Display Time",
    "Delay 1 minute",
    "",
    "Temperature Correction",
    "Text Rotate",
    "Erase with Effect",
};

constexpr std::array<const char*, 3> kThreeColorNames{"Yellow Color", "Red Color", "Green Color"};

}  // namespace

const char* CommandEnglishName(int library, int code) {
  if (code == kRunningString) return "Running string";
  if (code < 0 || code >= static_cast<int>(kNames.size())) return "";
  if (code >= 6 && code <= 8 && IsThreeColor(library)) return kThreeColorNames[code - 6];
  return kNames[code];
}

std::string CommandName(int library, int code) {
  const char* english = CommandEnglishName(library, code);
  return *english ? Tr(english) : std::string();
}

int ParamLength(int code, int symbolsPerLine) {
  switch (code) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
    case 10: case 11: case 12: case 17: case 21: case 34: case 35: case 38: case 39:
    case 42: case 43: case 44: case 45:
      return 0;
    case 9: case 47: case 48:
      return 3;
    case 49:
      return 1;
    case kRunningString:
      return kMaxRunningText;
    default:
      return symbolsPerLine;
  }
}

bool IsSignedByteCode(int code) { return code == 47 || code == 48 || code == 49; }

}  // namespace banvero
