/*
 * Keeps a progress value and its limits consistent through setters that report a change, and turns
 * them into a bar width.
 */
#include "about/ProgressRange.h"

#include <algorithm>
#include <cstdint>

namespace banvero {

bool TProgressRange::SetProgress(int value) {
  if (value == progress_) return false;
  progress_ = std::clamp(value, min_, max_);
  return true;
}

bool TProgressRange::SetMin(int value) {
  if (value == min_) return false;
  // The minimum stops one below the maximum, so the span is never zero: with a maximum of 100, 150
  // becomes 99 and the progress is pulled up to it.
  min_ = std::min(value, max_ - 1);
  progress_ = std::clamp(progress_, min_, max_);
  return true;
}

bool TProgressRange::SetMax(int value) {
  if (value == max_) return false;
  max_ = std::max(value, min_ + 1);
  progress_ = std::clamp(progress_, min_, max_);
  return true;
}

bool TProgressRange::SetShowPercent(bool value) {
  if (value == showPercent_) return false;
  showPercent_ = value;
  return true;
}

int TProgressRange::FilledWidth(int left, int right) const {
  // 64 bits, as the span of two ints can exceed an int. A panel of 103 pixels at 30 of 0 to 100
  // gives 100 * 30 / 100 = 30.
  const std::int64_t span = static_cast<std::int64_t>(max_) - min_;
  const std::int64_t done = static_cast<std::int64_t>(progress_) - min_;
  const std::int64_t width = static_cast<std::int64_t>(right) - left - 3;
  if (width <= 0) return 0;
  return static_cast<int>(width * done / span);
}

std::string TProgressRange::PercentText() const { return std::to_string(progress_) + " %"; }

}  // namespace banvero
