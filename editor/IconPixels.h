#pragma once
// The editor's icons as pixel tables compiled into the program (generated at
// build time from editor/icons/*.png).
#include <cstdint>

namespace banvero {

struct TIconPixels {
  const char* name;  // the PNG's base name
  int width;
  int height;
  const std::uint32_t* argb;  // width * height pixels, 0xAARRGGBB, not premultiplied
};

extern const TIconPixels kIconPixels[];
extern const int kIconCount;

}  // namespace banvero
