#include "AnsiFrame.h"

namespace banvero::render {

namespace {

// 256-colour palette entries: unlit LEDs stay visible as dark grey dots.
int AnsiColour(std::uint8_t dot) {
  switch (dot) {
    case kDotRed: return 196;
    case kDotGreen: return 46;
    case kDotYellow: return 226;
    default: return 236;
  }
}

}  // namespace

std::string FrameToAnsiText(const TDotMatrix& frame) {
  static const char kUpperHalfBlock[] = "\xE2\x96\x80";
  std::string text;
  for (int y = 0; y < frame.Height(); y += 2) {
    int foreground = -1;
    int background = -1;
    for (int x = 0; x < frame.Width(); ++x) {
      const int top = AnsiColour(frame.At(x, y));
      // An odd last row has no lower dot: the terminal's own background shows.
      const int bottom = y + 1 < frame.Height() ? AnsiColour(frame.At(x, y + 1)) : -2;
      if (top != foreground) text += "\x1b[38;5;" + std::to_string(top) + "m";
      if (bottom != background) text += bottom == -2 ? std::string("\x1b[49m") : "\x1b[48;5;" + std::to_string(bottom) + "m";
      foreground = top;
      background = bottom;
      text += kUpperHalfBlock;
    }
    text += "\x1b[0m\n";
  }
  return text;
}

}  // namespace banvero::render
