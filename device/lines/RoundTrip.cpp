#include "device/lines/RoundTrip.h"

#include <algorithm>

namespace banvero {

void TRoundTrip::Sample(Duration sample) {
  sample = std::clamp(sample, Duration(0), kLongestSample);
  if (samples_++ == 0) {
    smoothed_ = sample;
    deviation_ = sample / 2;
    return;
  }
  // Gains of 1/4 and 1/8: a single late answer moves the estimate, a run of them takes it over.
  const Duration difference = sample > smoothed_ ? sample - smoothed_ : smoothed_ - sample;
  deviation_ = (deviation_ * 3 + difference) / 4;
  smoothed_ = (smoothed_ * 7 + sample) / 8;
}

TRoundTrip::Duration TRoundTrip::Estimate() const { return std::min(smoothed_ + deviation_ * 4, kCeiling); }

TRoundTrip::Duration TRoundTrip::Allowance() const { return std::max(Estimate(), kFloor); }

TRoundTrip::Duration TRoundTrip::AnswerGap() const {
  return std::clamp(deviation_ * 4, kGapFloor, kGapCeiling);
}

}  // namespace banvero
