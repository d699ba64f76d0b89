#pragma once
// The effect families, each in its own source file, and the helpers they share.
#include <vector>

#include "Effects.h"

namespace banvero::render {

struct TEffect {
  int (*frames)(const TEffectScene& scene);
  TDotMatrix (*frame)(const TEffectScene& scene, int step);  // step 1..frames; the last is final
};

// Whole-area movements and fills (SlideEffects.cpp).
extern const TEffect kFlashFill, kRandomReplace, kBlink, kExpandFromCenter, kCloseToCenter, kFlyInFromRight,
    kFlyOutToLeft, kFenceReplace, kScrollDown, kScrollUp, kCombReplace, kArcDown, kArcUp;
// Symbol by symbol (SymbolEffects.cpp).
extern const TEffect kTypeWriter, kEraseOneByOne, kBalloonDown, kBalloonUp, kDropFromRight, kDropFromLeft,
    kLiftFromRight, kLiftFromLeft;
// Turning symbols (RotationEffects.cpp).
extern const TEffect kHorizontalTurnOneByOne, kHorizontalTurn, kHorizontalReplaceOneByOne, kHorizontalReplace,
    kVerticalTurnOneByOne, kVerticalTurn, kVerticalReplaceOneByOne, kVerticalReplace;

// Number of 8-dot symbol cells of an area.
int CellCount(const TDotMatrix& area);
bool CellIsBlank(const TDotMatrix& area, int cell);
// Cells in which `before` or `after` shows something, in reading order.
std::vector<int> VisibleCells(const TEffectScene& scene);

// The dot at (x, y) of an area in which the new content pushes the old one
// vertically by `rows` (down: the new content comes from the top). Beyond the
// area height the new content overshoots its place.
std::uint8_t PushedDot(const TEffectScene& scene, int x, int y, int rows, bool down);

// Ceiling of a / b for positive b.
inline int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace banvero::render
