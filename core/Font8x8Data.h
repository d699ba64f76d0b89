#pragma once
#include <array>
#include <cstdint>
namespace banvero {
// The built-in "FONT8X8" font stream: four 8x8 glyph tables of 256 characters (cp866 order).
extern const std::array<std::uint8_t, 8192> kBuiltinFont8x8;
}
