/*
 * Turns display command codes into names and parameter lengths, using fixed tables indexed by code
 * and a switch. The name depends on the library only for codes 6 to 8, where CommandEnglishName
 * asks IsThreeColor; CommandName then translates the result. No changing state is kept here, so
 * the lookups need no order of calls.
 */
#include "CommandCatalogue.h"

#include <array>

#include "DeviceLibrary.h"
#include "Translation.h"

namespace banvero {

namespace {

// The position in the array is the command code, so entries must keep their order, and 0 and 46
// hold empty strings as placeholders. Too few entries would still compile and leave null pointers
// at the end, which CommandName would dereference.
constexpr std::array<const char*, 50> kNames{
    "",
    N_("Select Font 0"),
    N_("Select Font 1"),
    N_("Select Font 2"),
    N_("Select Font 3"),
    N_("Inverse On/Off"),
    N_("Both Lines control"),
    N_("Upper Line control"),
    N_("Bottom Line control"),
    N_("Delay N second's"),
    N_("Clear screen"),
    N_("Display time and temperature"),
    N_("Display date"),
    N_("Flash fill"),
    N_("Random replace"),
    N_("Blink"),
    N_("TypeWriter mode"),
    N_("Erase symbols one by one"),
    N_("Expand string from center"),
    N_("Close to center from sides"),
    N_("Fly to screen from right"),
    N_("Fly from screen to Left"),
    N_("Fence replace"),
    N_("Scroll string down"),
    N_("Scroll string up"),
    N_("Comb replace"),
    N_("Arc down scroll"),
    N_("Arc up scroll"),
    N_("Balloon down scroll"),
    N_("Balloon up scroll"),
    N_("Drop symbols from Right side"),
    N_("Drop symbols from Left side"),
    N_("Lift symbols from Right side"),
    N_("Lift symbols from Left side"),
    N_("Horiz. string rotation one by one"),
    N_("Horizontal string rotation"),
    N_("Hor. string rotation one by one with replace"),
    N_("Hor. string rotation with replace"),
    N_("Vertical rotation symbols one by one"),
    N_("Vertical rotation symbols"),
    N_("Vert. rotation symbols one by one with replace"),
    N_("Vert. rotation symbols with replace"),
    N_("Display Date and Time"),
    N_("Display Temperature"),
    N_("Display Time"),
    N_("Delay 1 minute"),
    "",
    N_("Temperature Correction"),
    N_("Text Rotate"),
    N_("Erase with Effect"),
};

constexpr std::array<const char*, 3> kThreeColorNames{N_("Yellow Color"), N_("Red Color"), N_("Green Color")};

}  // namespace

const char* CommandEnglishName(int library, int code) {
  // Tested before the range check, which would otherwise give 255 an empty name.
  if (code == kRunningString) return N_("Running string");
  if (code < 0 || code >= static_cast<int>(kNames.size())) return "";
  // Subtracting 6 gives the index: code 7 on a three-color library picks entry 1, "Red Color",
  // instead of "Upper Line control".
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
    // Codes without a name, such as 46 or 50, also end here and get a full line.
    default:
      return symbolsPerLine;
  }
}

bool IsSignedByteCode(int code) { return code == 47 || code == 48 || code == 49; }

}  // namespace banvero
