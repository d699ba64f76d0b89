/*
 * Builds the library information window's text as a list of lines, taking the facts from the
 * device library by index and the rest from the caller's input. Every line is put together from
 * short translated pieces, so changing a literal, even its spaces or quotes, changes the key that
 * is looked up.
 */
#include "editor/model/LibraryInfo.h"

#include "core/DeviceLibrary.h"
#include "core/Translation.h"

namespace banvero {

namespace {

// Each literal is one unit of translation, joined after it is translated.
std::string Setting(const char* label, bool enabled) {
  return Tr(label) + Tr(" = ") + (enabled ? Tr("Enabled") : Tr("Disabled")) + Tr(".");
}

// The colour and dual words are added only for libraries that have those traits; each brings its
// own trailing space, so leaving one out leaves no gap.
std::string BoardLine(int library) {
  const TGeometry geometry = LibraryGeometry(library);
  std::string line = Tr("The") + " ";
  if (IsThreeColor(library)) line += Tr("color") + " ";
  if (IsDoubleBoard(library)) line += Tr("Dual") + " ";
  line += Tr("\"Lumetta\" in height");
  line += " " + std::to_string(geometry.lines) + " " + Tr("symbols and width") + " " +
          std::to_string(geometry.symbols) + " " + Tr("symbols is intended for programming devices such as.");
  return line;
}

}  // namespace

std::vector<std::string> LibraryInfoLines(const TLibraryInfoInput& input) {
  const int features = LibraryFeatures(input.library);
  std::vector<std::string> lines;
  lines.push_back(Tr("Name \"") + LibraryName(input.library) + Tr("\"."));
  if (input.fontPluginPresent) lines.push_back(Tr("Module \"") + input.fontName + Tr("\" Loaded."));
  lines.emplace_back();
  lines.push_back(BoardLine(input.library));
  // The number shown is one more than the entries of the command box: 20 offered commands read as
  // 21.
  lines.push_back(Tr("Number supported commands of library") + Tr(" = ") + std::to_string(input.offeredCommands + 1) +
                  Tr("."));
  lines.push_back(Tr("IBM PC communication speed") + Tr(" = ") + std::to_string(LibraryBaudRate(input.library)) +
                  Tr("."));
  lines.push_back(Setting("Simple RS232 support", (features & kFeatureSimpleRS232) != 0));
  lines.push_back(Setting("Protocol \"ModBus\" support", (features & kFeatureModBus) != 0));
  lines.push_back(Setting("USB interface support", (features & kFeatureUSB) != 0));
  lines.push_back(Setting("FLASH-Modules support", (features & kFeatureFlashModules) != 0));
  return lines;
}

}  // namespace banvero
