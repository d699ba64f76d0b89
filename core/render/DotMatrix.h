#pragma once
// A rectangle of board dots, each unlit or lit in one of the board's colours.
// Frames of the board and the pieces the effects move around are all of this kind.
#include <cstdint>
#include <string>
#include <vector>

namespace banvero::render {

// Dot values.
inline constexpr std::uint8_t kDotOff = 0;
inline constexpr std::uint8_t kDotRed = 1;
inline constexpr std::uint8_t kDotGreen = 2;
inline constexpr std::uint8_t kDotYellow = 3;

class TDotMatrix {
 public:
  TDotMatrix() = default;
  TDotMatrix(int width, int height, std::uint8_t fill = kDotOff);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Outside the rectangle every dot reads as unlit.
  std::uint8_t At(int x, int y) const { return Contains(x, y) ? dots_[Index(x, y)] : kDotOff; }
  void Set(int x, int y, std::uint8_t dot) {
    if (Contains(x, y)) dots_[Index(x, y)] = dot;
  }
  void Fill(std::uint8_t dot);

  // Copies `source` with its top-left corner at (x, y), clipped to this matrix.
  void Paste(const TDotMatrix& source, int x, int y);
  // The part at (x, y) of the given size; dots outside read as unlit.
  TDotMatrix Crop(int x, int y, int width, int height) const;
  bool IsBlank() const;

  const std::vector<std::uint8_t>& Dots() const { return dots_; }
  bool operator==(const TDotMatrix& other) const = default;

  // One text line per row: '.' unlit, 'R' red, 'G' green, 'Y' yellow.
  std::string ToText() const;

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> dots_;
};

}  // namespace banvero::render
