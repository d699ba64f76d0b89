/*
 * Stores dots row by row in one vector and copies rectangles between such matrices. Crop is a
 * Paste with the offsets negated, so both share one set of clipping rules.
 */
#include "DotMatrix.h"

#include <algorithm>

namespace banvero::render {

// Negative sizes become 0. The vector is sized from the limited members, which are declared before
// it.
TDotMatrix::TDotMatrix(int width, int height, std::uint8_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      dots_(static_cast<std::size_t>(width_) * height_, fill) {}

void TDotMatrix::Fill(std::uint8_t dot) { std::fill(dots_.begin(), dots_.end(), dot); }

void TDotMatrix::Paste(const TDotMatrix& source, int x, int y) {
  // Pasting at x = -3 starts with source column 3. The bounds are settled beforehand, so the inner
  // loop needs no check.
  const int fromX = std::max(0, -x);
  const int toX = std::min(source.Width(), width_ - x);
  for (int sy = std::max(0, -y); sy < source.Height() && sy + y < height_; ++sy)
    for (int sx = fromX; sx < toX; ++sx) dots_[Index(sx + x, sy + y)] = source.dots_[source.Index(sx, sy)];
}

TDotMatrix TDotMatrix::Crop(int x, int y, int width, int height) const {
  TDotMatrix out(width, height);
  out.Paste(*this, -x, -y);
  return out;
}

bool TDotMatrix::IsBlank() const {
  return std::all_of(dots_.begin(), dots_.end(), [](std::uint8_t d) { return d == kDotOff; });
}

std::string TDotMatrix::ToText() const {
  static const char kSymbols[] = {'.', 'R', 'G', 'Y'};
  std::string text;
  text.reserve(static_cast<std::size_t>(width_ + 1) * height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) text += kSymbols[At(x, y) & 3];
    text += '\n';
  }
  return text;
}

}  // namespace banvero::render
