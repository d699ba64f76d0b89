/*
 * Splits packed colours into channels and back, and moves channels towards black or white by a
 * percentage, clamping results to 0..255.
 */
#include "editor/model/ColorShade.h"

namespace banvero {

namespace {
// value * percent / 100 rounded half away from zero, as a multiply-and-divide does.
int ScaledRounded(int value, int percent) {
  const int product = value * percent;
  // Integer division truncates towards zero, so the half is added to the magnitude: 255 at 25
  // percent is 6375, which gives 64, and -6375 gives -64.
  return product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
}  // namespace

std::optional<TRgb> FromStoredColor(std::int64_t value) {
  if (value < 0 || value > 0xFFFFFF) return std::nullopt;
  return TRgb{static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
              static_cast<int>((value >> 16) & 0xFF)};
}

std::int32_t ToStoredColor(TRgb color) {
  return static_cast<std::int32_t>(Clamp255(color.r) | (Clamp255(color.g) << 8) | (Clamp255(color.b) << 16));
}

TRgb DarkenColor(TRgb color, int percent) {
  return {Clamp255(color.r - ScaledRounded(color.r, percent)), Clamp255(color.g - ScaledRounded(color.g, percent)),
          Clamp255(color.b - ScaledRounded(color.b, percent))};
}

TRgb LightenColor(TRgb color, int percent) {
  // A channel of 55 at 10 percent is 200 away from 255, so it rises by 20 to 75.
  return {Clamp255(color.r + ScaledRounded(255 - color.r, percent)),
          Clamp255(color.g + ScaledRounded(255 - color.g, percent)),
          Clamp255(color.b + ScaledRounded(255 - color.b, percent))};
}

}  // namespace banvero
