#pragma once
// A board frame as terminal text: one character cell per pair of dot rows,
// drawn with the upper half block (the upper dot in the foreground colour,
// the lower dot in the background colour), in 256-colour ANSI escapes.
#include <string>

#include "DotMatrix.h"

namespace banvero::render {

// One line of text per two dot rows, each ending with a colour reset and a
// newline. No cursor movement: to redraw in place, print "\x1b[H" (or move
// the cursor up by the line count) before each frame.
std::string FrameToAnsiText(const TDotMatrix& frame);

}  // namespace banvero::render
