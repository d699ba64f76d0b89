#include "editor/model/AboutSprites.h"

namespace banvero {

namespace {
// Random draws that keep failing give way to a search over every choice, so
// a step always ends.
constexpr int kRandomTries = 200;
}  // namespace

TAboutAnimation::TAboutAnimation(std::uint32_t seed, int areaWidth, int areaHeight, int pictureWidth,
                                 int pictureHeight)
    : areaWidth_(areaWidth), areaHeight_(areaHeight), random_(seed) {
  picture_.top = areaHeight / 2 - pictureHeight / 2;
  picture_.bottom = picture_.top + pictureHeight;
  picture_.left = areaWidth / 2 - pictureWidth / 2;
  picture_.right = picture_.left + pictureWidth;
  for (const std::uint32_t colour : kSpriteColours) {
    TSpriteMotion sprite;
    sprite.colour = colour;
    NewVelocity(sprite);
    Place(sprite);
    sprites_.push_back(sprite);
  }
}

bool TAboutAnimation::ValidPosition(int x, int y) const {
  if (x < 0 || x >= areaWidth_ - kSpriteSize || y < 0 || y >= areaHeight_ - kSpriteSize) return false;
  return y + kSpriteSize < picture_.top || y >= picture_.bottom || x + kSpriteSize < picture_.left ||
         x >= picture_.right;
}

void TAboutAnimation::NewVelocity(TSpriteMotion& sprite) {
  std::uniform_int_distribution<int> horizontal(-3, 3);
  std::uniform_int_distribution<int> vertical(-2, 2);
  do {
    sprite.dx = horizontal(random_);
    sprite.dy = vertical(random_);
  } while (sprite.dx == 0 || sprite.dy == 0);
}

// A start where the ball already is valid and its first step is valid too.
void TAboutAnimation::Place(TSpriteMotion& sprite) {
  std::uniform_int_distribution<int> column(0, areaWidth_ - kSpriteSize - 1);
  std::uniform_int_distribution<int> row(0, areaHeight_ - kSpriteSize - 1);
  for (int attempt = 0; attempt < kRandomTries; ++attempt) {
    sprite.x = column(random_);
    sprite.y = row(random_);
    if (ValidPosition(sprite.x, sprite.y) && NextValid(sprite)) return;
  }
  // The corner is always clear of a centred picture smaller than the area.
  sprite.x = 0;
  sprite.y = 0;
  sprite.dx = 1;
  sprite.dy = 1;
}

void TAboutAnimation::Turn(TSpriteMotion& sprite) {
  sprite.dx = -sprite.dx;
  for (int attempt = 0; attempt < kRandomTries && !NextValid(sprite); ++attempt) NewVelocity(sprite);
  if (NextValid(sprite)) return;
  for (int dx = -3; dx <= 3; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) {
      if (dx == 0 || dy == 0) continue;
      sprite.dx = dx;
      sprite.dy = dy;
      if (NextValid(sprite)) return;
    }
  }
  // Boxed in (only in an area far too small): the ball rests.
  sprite.dx = 0;
  sprite.dy = 0;
}

void TAboutAnimation::Step() {
  for (TSpriteMotion& sprite : sprites_) {
    if (!NextValid(sprite)) Turn(sprite);
    sprite.x += sprite.dx;
    sprite.y += sprite.dy;
  }
}

}  // namespace banvero
