/*
 * Maps a display code to its pair of functions, one counting the frames and one drawing a step,
 * and holds the helpers the effect families share. Callers count frames from 0 while the effects
 * count steps from 1, and EffectFrame converts between the two.
 */
#include "Effects.h"

#include <algorithm>

#include "EffectParts.h"
#include "TextPainter.h"

namespace banvero::render {

namespace {

const TEffect* EffectOf(int code) {
  switch (code) {
    case 13: return &kFlashFill;
    case 14: return &kRandomReplace;
    case 15: return &kBlink;
    case 16: return &kTypeWriter;
    case 17: return &kEraseOneByOne;
    case 18: return &kExpandFromCenter;
    case 19: return &kCloseToCenter;
    case 20: return &kFlyInFromRight;
    case 21: return &kFlyOutToLeft;
    case 22: return &kFenceReplace;
    case 23: return &kScrollDown;
    case 24: return &kScrollUp;
    case 25: return &kCombReplace;
    case 26: return &kArcDown;
    case 27: return &kArcUp;
    case 28: return &kBalloonDown;
    case 29: return &kBalloonUp;
    case 30: return &kDropFromRight;
    case 31: return &kDropFromLeft;
    case 32: return &kLiftFromRight;
    case 33: return &kLiftFromLeft;
    case 34: return &kHorizontalTurnOneByOne;
    case 35: return &kHorizontalTurn;
    case 36: return &kHorizontalReplaceOneByOne;
    case 37: return &kHorizontalReplace;
    case 38: return &kVerticalTurnOneByOne;
    case 39: return &kVerticalTurn;
    case 40: return &kVerticalReplaceOneByOne;
    case 41: return &kVerticalReplace;
    default: return nullptr;
  }
}

}  // namespace

bool HasEffect(int code) { return EffectOf(code) != nullptr; }

int EffectFrames(int code, const TEffectScene& scene) {
  const TEffect* effect = EffectOf(code);
  // A count of 0, for instance from an effect with nothing to move, becomes one frame so that a
  // final state can be shown.
  return effect == nullptr ? 1 : std::max(1, effect->frames(scene));
}

TDotMatrix EffectFrame(int code, const TEffectScene& scene, int frame) {
  const TEffect* effect = EffectOf(code);
  if (effect == nullptr) return scene.after;
  const int frames = std::max(1, effect->frames(scene));
  // With 8 frames, frame 0 becomes step 1, and frame 7 or anything later becomes step 8, the final
  // one.
  return effect->frame(scene, std::clamp(frame, 0, frames - 1) + 1);
}

int CellCount(const TDotMatrix& area) { return area.Width() / kSymbolWidth; }

bool CellIsBlank(const TDotMatrix& area, int cell) {
  for (int y = 0; y < area.Height(); ++y)
    for (int x = 0; x < kSymbolWidth; ++x)
      if (area.At(cell * kSymbolWidth + x, y) != kDotOff) return false;
  return true;
}

std::vector<int> VisibleCells(const TEffectScene& scene) {
  std::vector<int> cells;
  for (int cell = 0; cell < CellCount(scene.before); ++cell)
    if (!CellIsBlank(scene.before, cell) || !CellIsBlank(scene.after, cell)) cells.push_back(cell);
  return cells;
}

std::uint8_t PushedDot(const TEffectScene& scene, int x, int y, int rows, bool down) {
  const int h = scene.before.Height();
  if (rows <= 0) return scene.before.At(x, y);
  // Overshoot: with height 8, 10 rows and downward movement, the new content sits 2 rows too low,
  // and rows 0 and 1 read from outside it as unlit.
  if (rows > h) return scene.after.At(x, down ? y - (rows - h) : y + (rows - h));
  // With height 8 and 3 rows down, rows 0 to 2 show new rows 5 to 7, and rows 3 to 7 show old rows
  // 0 to 4.
  if (down) return y < rows ? scene.after.At(x, y + h - rows) : scene.before.At(x, y - rows);
  return y < h - rows ? scene.before.At(x, y + rows) : scene.after.At(x, y - (h - rows));
}

}  // namespace banvero::render
