// Effects that move or fill the whole area at once.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "EffectParts.h"
#include "RenderTiming.h"

namespace banvero::render {

namespace {

int Width(const TEffectScene& s) { return s.before.Width(); }
int Height(const TEffectScene& s) { return s.before.Height(); }

template <typename DotFunc>
TDotMatrix Build(const TEffectScene& s, DotFunc dot) {
  TDotMatrix out(Width(s), Height(s));
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) out.Set(x, y, dot(x, y));
  return out;
}

// Flash fill: the area flashes fully lit, alternating with the new text.
int FlashFrames(const TEffectScene&) { return kFlashPhases * kFlashPhaseFrames; }
TDotMatrix FlashFrame(const TEffectScene& s, int step) {
  if (((step - 1) / kFlashPhaseFrames) % 2 == 0) return TDotMatrix(Width(s), Height(s), s.colour);
  return s.after;
}

// Random replace: every dot switches from old to new at its own frame.
std::uint32_t DotRank(int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h % kRandomReplaceFrames;
}
int RandomFrames(const TEffectScene&) { return kRandomReplaceFrames; }
TDotMatrix RandomFrame(const TEffectScene& s, int step) {
  return Build(s, [&](int x, int y) {
    return DotRank(x, y) < static_cast<std::uint32_t>(step) ? s.after.At(x, y) : s.before.At(x, y);
  });
}

// Blink: the new text goes dark and comes back, ending lit.
int BlinkFrames(const TEffectScene&) { return kBlinkPhases * kBlinkPhaseFrames; }
TDotMatrix BlinkFrame(const TEffectScene& s, int step) {
  if (((step - 1) / kBlinkPhaseFrames) % 2 == 0) return s.after;
  return TDotMatrix(Width(s), Height(s));
}

// Expand from centre: the two halves of the text come out of the centre line
// and slide apart to their places.
int HalfSlideFrames(const TEffectScene& s) { return CeilDiv(Width(s) / 2, kExpandDotsPerSide); }
TDotMatrix ExpandFrame(const TEffectScene& s, int step) {
  const int half = Width(s) / 2;
  const int d = std::max(0, half - step * kExpandDotsPerSide);
  return Build(s, [&](int x, int y) -> std::uint8_t {
    if (x < half) return x - d >= 0 ? s.after.At(x - d, y) : kDotOff;
    return x + d < Width(s) ? s.after.At(x + d, y) : kDotOff;
  });
}

// Close to centre: the halves come in from the two sides and meet in the middle.
TDotMatrix CloseFrame(const TEffectScene& s, int step) {
  const int half = Width(s) / 2;
  const int d = std::max(0, half - step * kExpandDotsPerSide);
  return Build(s, [&](int x, int y) -> std::uint8_t {
    if (x < half) return x + d < half ? s.after.At(x + d, y) : kDotOff;
    return x - d >= half ? s.after.At(x - d, y) : kDotOff;
  });
}

// Fly in from the right: the new text enters at the right edge, pushing the
// old content out to the left, and stops in its place.
int FlightFrames(const TEffectScene& s) { return CeilDiv(Width(s), kFlightDotsPerFrame); }
int FlightOffset(const TEffectScene& s, int step) { return std::min(Width(s), step * kFlightDotsPerFrame); }
TDotMatrix FlyInFrame(const TEffectScene& s, int step) {
  const int o = FlightOffset(s, step);
  return Build(s, [&](int x, int y) {
    return x + o < Width(s) ? s.before.At(x + o, y) : s.after.At(x + o - Width(s), y);
  });
}

// Fly out to the left: the content leaves over the left edge.
TDotMatrix FlyOutFrame(const TEffectScene& s, int step) {
  const int o = FlightOffset(s, step);
  return Build(s, [&](int x, int y) { return s.before.At(x + o, y); });
}

// Vertical scrolls: the new text pushes the old one out at the other edge.
int ScrollFrames(const TEffectScene& s) { return Height(s) * kScrollFramesPerRow; }
TDotMatrix ScrollFrame(const TEffectScene& s, int step, bool down) {
  const int rows = CeilDiv(step, kScrollFramesPerRow);
  return Build(s, [&](int x, int y) { return PushedDot(s, x, y, rows, down); });
}
TDotMatrix ScrollDownFrame(const TEffectScene& s, int step) { return ScrollFrame(s, step, true); }
TDotMatrix ScrollUpFrame(const TEffectScene& s, int step) { return ScrollFrame(s, step, false); }

// Fence: slats two dots wide; the new text slides down in the even slats and
// up in the odd ones.
TDotMatrix FenceFrame(const TEffectScene& s, int step) {
  const int rows = CeilDiv(step, kScrollFramesPerRow);
  return Build(s, [&](int x, int y) { return PushedDot(s, x, y, rows, (x / 2) % 2 == 0); });
}

// Comb: rows are teeth; the new text slides in from the right in the even
// rows and from the left in the odd ones.
TDotMatrix CombFrame(const TEffectScene& s, int step) {
  const int o = FlightOffset(s, step);
  const int w = Width(s);
  return Build(s, [&](int x, int y) {
    if (y % 2 == 0) return x + o < w ? s.before.At(x + o, y) : s.after.At(x + o - w, y);
    return x - o >= 0 ? s.before.At(x - o, y) : s.after.At(x - o + w, y);
  });
}

// Arc scrolls: a vertical scroll whose front is an arc: the middle columns
// lead and the edges follow up to a full line height later.
int ArcLag(const TEffectScene& s, int x) {
  const double half = Width(s) / 2.0;
  const double d = half > 0 ? (x + 0.5 - half) / half : 0.0;
  return static_cast<int>(std::lround(d * d * Height(s) * kScrollFramesPerRow));
}
int ArcFrames(const TEffectScene& s) { return 2 * Height(s) * kScrollFramesPerRow; }
TDotMatrix ArcFrame(const TEffectScene& s, int step, bool down) {
  return Build(s, [&](int x, int y) {
    const int rows = std::clamp(CeilDiv(std::max(0, step - ArcLag(s, x)), kScrollFramesPerRow), 0, Height(s));
    return PushedDot(s, x, y, rows, down);
  });
}
TDotMatrix ArcDownFrame(const TEffectScene& s, int step) { return ArcFrame(s, step, true); }
TDotMatrix ArcUpFrame(const TEffectScene& s, int step) { return ArcFrame(s, step, false); }

}  // namespace

const TEffect kFlashFill{FlashFrames, FlashFrame};
const TEffect kRandomReplace{RandomFrames, RandomFrame};
const TEffect kBlink{BlinkFrames, BlinkFrame};
const TEffect kExpandFromCenter{HalfSlideFrames, ExpandFrame};
const TEffect kCloseToCenter{HalfSlideFrames, CloseFrame};
const TEffect kFlyInFromRight{FlightFrames, FlyInFrame};
const TEffect kFlyOutToLeft{FlightFrames, FlyOutFrame};
const TEffect kFenceReplace{ScrollFrames, FenceFrame};
const TEffect kScrollDown{ScrollFrames, ScrollDownFrame};
const TEffect kScrollUp{ScrollFrames, ScrollUpFrame};
const TEffect kCombReplace{FlightFrames, CombFrame};
const TEffect kArcDown{ArcFrames, ArcDownFrame};
const TEffect kArcUp{ArcFrames, ArcUpFrame};

}  // namespace banvero::render
