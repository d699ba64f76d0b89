#pragma once
// The about box's animation without a window: twelve 8 x 8 balls flying over
// an area around a centred picture, bouncing off the area's edges and off the
// picture. Drawing is left to the window; this holds positions and rules.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace banvero {

inline constexpr int kSpriteSize = 8;
inline constexpr int kAboutAreaWidth = 282;
inline constexpr int kAboutAreaHeight = 137;
inline constexpr int kAboutPictureWidth = 88;
inline constexpr int kAboutPictureHeight = 60;

// Colours of the balls in order, as 0x00BBGGRR.
inline constexpr std::array<std::uint32_t, 12> kSpriteColours{
    0x0000FF, 0x008000, 0xFF0000, 0x00FFFF, 0xFFFFFF, 0x00FF00,
    0x008080, 0x808000, 0x800080, 0xFFFF00, 0x800000, 0x000080,
};

struct TSpriteRect {
  int left = 0;
  int top = 0;
  int right = 0;   // exclusive
  int bottom = 0;  // exclusive
};

// One ball: top-left corner in area pixels and velocity in pixels per step.
struct TSpriteMotion {
  std::uint32_t colour = 0;  // 0x00BBGGRR
  int x = 0;
  int y = 0;
  int dx = 0;
  int dy = 0;
};

class TAboutAnimation {
 public:
  explicit TAboutAnimation(std::uint32_t seed, int areaWidth = kAboutAreaWidth, int areaHeight = kAboutAreaHeight,
                           int pictureWidth = kAboutPictureWidth, int pictureHeight = kAboutPictureHeight);

  int AreaWidth() const { return areaWidth_; }
  int AreaHeight() const { return areaHeight_; }
  // Centred in the area (integer division).
  const TSpriteRect& Picture() const { return picture_; }
  const std::vector<TSpriteMotion>& Sprites() const { return sprites_; }

  // Inside the area and clear of the picture.
  bool ValidPosition(int x, int y) const;
  // Moves every ball one step, turning it where it would hit something.
  void Step();

  // Erase the old balls on each step (true) or leave trails (false, at start).
  bool DrawMode() const { return drawMode_; }
  void ToggleDrawMode() { drawMode_ = !drawMode_; }

 private:
  void NewVelocity(TSpriteMotion& sprite);
  bool NextValid(const TSpriteMotion& sprite) const { return ValidPosition(sprite.x + sprite.dx, sprite.y + sprite.dy); }
  void Place(TSpriteMotion& sprite);
  void Turn(TSpriteMotion& sprite);

  int areaWidth_;
  int areaHeight_;
  TSpriteRect picture_;
  std::vector<TSpriteMotion> sprites_;
  bool drawMode_ = false;
  std::mt19937 random_;
};

}  // namespace banvero
