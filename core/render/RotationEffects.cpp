// Symbols turning about their vertical axis (horizontal rotation) or their
// horizontal axis (vertical rotation), as a card turns: the symbol narrows to
// a line, shows its mirrored back, and comes round again. With replace it
// turns half-way and the new symbol comes round on the other side.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "EffectParts.h"
#include "RenderTiming.h"
#include "TextPainter.h"

namespace banvero::render {

namespace {

// Below this visible fraction the symbol is seen edge-on, as one line.
constexpr double kEdgeOn = 0.15;

struct TTurn {
  bool horizontal;  // about the vertical axis
  bool replace;     // half a turn to the new symbol, else a full turn of the old one
  bool oneByOne;
};

// One cell of the area at `angle` radians of its turn.
void DrawTurnedCell(const TEffectScene& s, TDotMatrix& out, int cell, double angle, const TTurn& turn) {
  const int h = s.before.Height();
  const int x0 = cell * kSymbolWidth;
  const bool newFace = turn.replace && angle > std::numbers::pi / 2;
  const TDotMatrix& face = newFace ? s.after : s.before;
  const double c = std::cos(angle);
  const bool mirrored = !turn.replace && c < 0;
  const double scale = std::fabs(c);
  const int span = turn.horizontal ? kSymbolWidth : h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < kSymbolWidth; ++x) {
      const int along = turn.horizontal ? x : y;
      int source = -1;
      if (scale >= kEdgeOn) {
        const double u = (along + 0.5 - span / 2.0) / scale + span / 2.0;
        if (u >= 0 && u < span) source = static_cast<int>(u);
        if (source >= 0 && mirrored) source = span - 1 - source;
      }
      std::uint8_t dot = kDotOff;
      if (source >= 0) {
        dot = turn.horizontal ? face.At(x0 + source, y) : face.At(x0 + x, source);
      } else if (scale < kEdgeOn && along == span / 2 - 1) {
        // Edge-on: the line lights where any dot of that row (or column) is lit.
        for (int i = 0; i < span && dot == kDotOff; ++i)
          dot = turn.horizontal ? face.At(x0 + i, y) : face.At(x0 + x, i);
      }
      out.Set(x0 + x, y, dot);
    }
  }
}

int TurnFrames(const TTurn& turn) { return turn.replace ? kHalfTurnFrames : kFullTurnFrames; }

std::vector<int> TurningCells(const TEffectScene& s, const TTurn& turn) {
  if (turn.replace) return VisibleCells(s);
  std::vector<int> cells;
  for (int cell = 0; cell < CellCount(s.before); ++cell)
    if (!CellIsBlank(s.before, cell)) cells.push_back(cell);
  return cells;
}

int Frames(const TEffectScene& s, const TTurn& turn) {
  const int n = static_cast<int>(TurningCells(s, turn).size());
  if (n == 0) return 1;
  return (turn.oneByOne ? (n - 1) * kTurnStaggerFrames : 0) + TurnFrames(turn);
}

TDotMatrix Frame(const TEffectScene& s, int step, const TTurn& turn) {
  TDotMatrix out = turn.replace ? s.after : s.before;
  const std::vector<int> cells = TurningCells(s, turn);
  const double fullAngle = turn.replace ? std::numbers::pi : 2 * std::numbers::pi;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int start = turn.oneByOne ? static_cast<int>(i) * kTurnStaggerFrames : 0;
    const double progress = std::clamp(static_cast<double>(step - start) / TurnFrames(turn), 0.0, 1.0);
    if (progress >= 1.0) {
      out.Paste((turn.replace ? s.after : s.before).Crop(cells[i] * kSymbolWidth, 0, kSymbolWidth, out.Height()),
                cells[i] * kSymbolWidth, 0);
    } else {
      DrawTurnedCell(s, out, cells[i], progress * fullAngle, turn);
    }
  }
  return out;
}

template <bool Horizontal, bool Replace, bool OneByOne>
int FramesOf(const TEffectScene& s) {
  return Frames(s, {Horizontal, Replace, OneByOne});
}
template <bool Horizontal, bool Replace, bool OneByOne>
TDotMatrix FrameOf(const TEffectScene& s, int step) {
  return Frame(s, step, {Horizontal, Replace, OneByOne});
}

template <bool Horizontal, bool Replace, bool OneByOne>
constexpr TEffect MakeTurn() {
  return {FramesOf<Horizontal, Replace, OneByOne>, FrameOf<Horizontal, Replace, OneByOne>};
}

}  // namespace

const TEffect kHorizontalTurnOneByOne = MakeTurn<true, false, true>();
const TEffect kHorizontalTurn = MakeTurn<true, false, false>();
const TEffect kHorizontalReplaceOneByOne = MakeTurn<true, true, true>();
const TEffect kHorizontalReplace = MakeTurn<true, true, false>();
const TEffect kVerticalTurnOneByOne = MakeTurn<false, false, true>();
const TEffect kVerticalTurn = MakeTurn<false, false, false>();
const TEffect kVerticalReplaceOneByOne = MakeTurn<false, true, true>();
const TEffect kVerticalReplace = MakeTurn<false, true, false>();

}  // namespace banvero::render
