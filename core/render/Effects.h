#pragma once
// The animations of the display commands on the selected area of the board.
// Each is a pure function of the area before the command, the new text and
// the frame number.
#include <cstdint>

#include "DotMatrix.h"

namespace banvero::render {

struct TEffectScene {
  TDotMatrix before;  // the area as the previous commands left it
  TDotMatrix after;   // the command's text drawn on the area; blank for commands without text
  std::uint8_t colour = kDotRed;
};

// True for the codes that have an animation of their own (entry, exit and
// rotation effects, codes 13 to 41).
bool HasEffect(int code);

// Frames of the animation, at least 1; the last frame shows the final state.
int EffectFrames(int code, const TEffectScene& scene);

// Frame `frame` (0-based, limited to the animation) of the area.
TDotMatrix EffectFrame(int code, const TEffectScene& scene, int frame);

}  // namespace banvero::render
