/*
 * Accumulates already scaled board time, from which the frame is derived, so a speed change
 * affects only later ticks.
 */
#include "PreviewPlayback.h"

#include "RenderTiming.h"

namespace banvero::render {

void TPreviewPlayback::Advance(long long milliseconds) {
  if (!playing_ || milliseconds <= 0) return;
  boardMilliseconds_ += static_cast<double>(milliseconds) * kPreviewSpeeds[static_cast<std::size_t>(speedIndex_)];
}

void TPreviewPlayback::SetSpeedIndex(int index) {
  if (index >= 0 && index < static_cast<int>(kPreviewSpeeds.size())) speedIndex_ = index;
}

// Rounds down: 79 ms gives 1.975, so frame 1 shows until 80 ms.
long long TPreviewPlayback::FrameIndex() const {
  return static_cast<long long>(boardMilliseconds_ * kFrameRate / 1000.0);
}

}  // namespace banvero::render
