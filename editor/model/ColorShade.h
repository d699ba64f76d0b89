#pragma once
// Colours as the settings file stores them (0x00BBGGRR) and the darkening and
// lightening the grid uses for its current row.
#include <cstdint>
#include <optional>

namespace banvero {

struct TRgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const TRgb&) const = default;
};

// A stored colour; negative values name platform system colours, which have no
// meaning here, so they give nothing and the caller keeps its default.
std::optional<TRgb> FromStoredColor(std::int64_t value);
std::int32_t ToStoredColor(TRgb color);

// Each of red, green and blue reduced by percent of itself, rounded to nearest.
TRgb DarkenColor(TRgb color, int percent);
// Each raised by percent of its distance to 255, rounded to nearest.
TRgb LightenColor(TRgb color, int percent);

}  // namespace banvero
