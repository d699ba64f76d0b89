// Effects that handle the symbols one after another.
#include <algorithm>
#include <cmath>
#include <vector>

#include "EffectParts.h"
#include "RenderTiming.h"
#include "TextPainter.h"

namespace banvero::render {

namespace {

int Height(const TEffectScene& s) { return s.before.Height(); }

std::vector<int> NonBlankCells(const TDotMatrix& area) {
  std::vector<int> cells;
  for (int cell = 0; cell < CellCount(area); ++cell)
    if (!CellIsBlank(area, cell)) cells.push_back(cell);
  return cells;
}

// Typewriter: the area is cleared and the symbols appear one by one from the
// left, with an underline cursor where the next one will be typed.
int TypeWriterFrames(const TEffectScene& s) {
  return std::max<int>(1, static_cast<int>(NonBlankCells(s.after).size()) * kSymbolStepFrames);
}
TDotMatrix TypeWriterFrame(const TEffectScene& s, int step) {
  const std::vector<int> cells = NonBlankCells(s.after);
  const std::size_t typed = static_cast<std::size_t>(step / kSymbolStepFrames);
  const int cursorCell = typed < cells.size() ? cells[typed] : -1;
  TDotMatrix out(s.after.Width(), Height(s));
  for (int cell = 0; cell < CellCount(out); ++cell) {
    const auto position = std::find(cells.begin(), cells.end(), cell);
    const bool shown = position == cells.end() || static_cast<std::size_t>(position - cells.begin()) < typed;
    if (shown) out.Paste(s.after.Crop(cell * kSymbolWidth, 0, kSymbolWidth, Height(s)), cell * kSymbolWidth, 0);
  }
  if (cursorCell >= 0)
    for (int x = 0; x < kSymbolWidth; ++x) out.Set(cursorCell * kSymbolWidth + x, Height(s) - 1, s.colour);
  return out;
}

// Erase one by one: the symbols go out one at a time from the right end.
int EraseFrames(const TEffectScene& s) {
  return std::max<int>(1, static_cast<int>(NonBlankCells(s.before).size()) * kSymbolStepFrames);
}
TDotMatrix EraseFrame(const TEffectScene& s, int step) {
  const std::vector<int> cells = NonBlankCells(s.before);
  std::size_t erased = static_cast<std::size_t>(step / kSymbolStepFrames);
  if (step >= EraseFrames(s)) erased = cells.size();
  TDotMatrix out = s.before;
  for (std::size_t i = 0; i < erased && i < cells.size(); ++i)
    out.Paste(TDotMatrix(kSymbolWidth, Height(s)), cells[cells.size() - 1 - i] * kSymbolWidth, 0);
  return out;
}

// Rows moved in one symbol cell, `frames` after it started: 1 row per frame,
// and for balloons a short overshoot that settles back.
int CellRows(int frames, int height, bool overshoot) {
  if (frames <= 0) return 0;
  if (!overshoot) return std::min(frames, height);
  const int peak = height + kBalloonOvershootRows;
  if (frames <= peak) return frames;
  return std::max(height, peak - (frames - peak));
}

// A frame in which each cell moves on its own, starting at the given frame.
TDotMatrix CellMoveFrame(const TEffectScene& s, int step, const std::vector<int>& cells,
                         const std::vector<int>& starts, bool down, bool overshoot) {
  TDotMatrix out = s.before;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int rows = CellRows(step - starts[i], Height(s), overshoot);
    for (int y = 0; y < Height(s); ++y)
      for (int x = cells[i] * kSymbolWidth; x < (cells[i] + 1) * kSymbolWidth; ++x)
        out.Set(x, y, PushedDot(s, x, y, rows, down));
  }
  return out;
}

// Drop and lift: the new symbols push the old ones out of their cells one
// after another, each starting when the previous one is half-way.
int SequenceStagger(const TEffectScene& s) { return std::max(1, Height(s) / 2); }
std::vector<int> SequenceStarts(const TEffectScene& s, std::size_t count) {
  std::vector<int> starts(count);
  for (std::size_t i = 0; i < count; ++i) starts[i] = static_cast<int>(i) * SequenceStagger(s);
  return starts;
}
int SequenceFrames(const TEffectScene& s) {
  const int n = static_cast<int>(VisibleCells(s).size());
  return n == 0 ? 1 : (n - 1) * SequenceStagger(s) + Height(s);
}
TDotMatrix SequenceFrame(const TEffectScene& s, int step, bool fromRight, bool down) {
  std::vector<int> cells = VisibleCells(s);
  if (fromRight) std::reverse(cells.begin(), cells.end());
  return CellMoveFrame(s, step, cells, SequenceStarts(s, cells.size()), down, false);
}
TDotMatrix DropRightFrame(const TEffectScene& s, int step) { return SequenceFrame(s, step, true, true); }
TDotMatrix DropLeftFrame(const TEffectScene& s, int step) { return SequenceFrame(s, step, false, true); }
TDotMatrix LiftRightFrame(const TEffectScene& s, int step) { return SequenceFrame(s, step, true, false); }
TDotMatrix LiftLeftFrame(const TEffectScene& s, int step) { return SequenceFrame(s, step, false, false); }

// Balloons: every symbol floats in, overshoots its place and settles back;
// the middle symbols start first and the outer ones follow.
std::vector<int> BalloonStarts(const TEffectScene& s, const std::vector<int>& cells) {
  const double middle = CellCount(s.before) / 2.0;
  std::vector<int> starts;
  for (int cell : cells)
    starts.push_back(static_cast<int>(std::floor(std::fabs(cell + 0.5 - middle))) * kBalloonStaggerFrames);
  return starts;
}
int BalloonFrames(const TEffectScene& s) {
  const std::vector<int> cells = VisibleCells(s);
  if (cells.empty()) return 1;
  const std::vector<int> starts = BalloonStarts(s, cells);
  return *std::max_element(starts.begin(), starts.end()) + Height(s) + 2 * kBalloonOvershootRows;
}
TDotMatrix BalloonFrame(const TEffectScene& s, int step, bool down) {
  const std::vector<int> cells = VisibleCells(s);
  return CellMoveFrame(s, step, cells, BalloonStarts(s, cells), down, true);
}
TDotMatrix BalloonDownFrame(const TEffectScene& s, int step) { return BalloonFrame(s, step, true); }
TDotMatrix BalloonUpFrame(const TEffectScene& s, int step) { return BalloonFrame(s, step, false); }

}  // namespace

const TEffect kTypeWriter{TypeWriterFrames, TypeWriterFrame};
const TEffect kEraseOneByOne{EraseFrames, EraseFrame};
const TEffect kBalloonDown{BalloonFrames, BalloonDownFrame};
const TEffect kBalloonUp{BalloonFrames, BalloonUpFrame};
const TEffect kDropFromRight{SequenceFrames, DropRightFrame};
const TEffect kDropFromLeft{SequenceFrames, DropLeftFrame};
const TEffect kLiftFromRight{SequenceFrames, LiftRightFrame};
const TEffect kLiftFromLeft{SequenceFrames, LiftLeftFrame};

}  // namespace banvero::render
