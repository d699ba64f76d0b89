#pragma once
// The lines of the library information window, built from translated pieces.
#include <string>
#include <vector>

namespace banvero {

struct TLibraryInfoInput {
  int library = 0;
  bool fontPluginPresent = false;
  std::string fontName;       // given by the font plug-in, may be empty
  int offeredCommands = 0;    // entries of the command box
};

// Name, module (only with the font plug-in), an empty line, the board, the
// number of commands, the serial speed and the four interfaces.
std::vector<std::string> LibraryInfoLines(const TLibraryInfoInput& input);

}  // namespace banvero
