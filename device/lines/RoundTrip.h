#pragma once
// The round trip of a network line, smoothed as TCP smooths its own: the
// connect, a server's negotiation and each answered exchange give a sample.
// A transfer adds Allowance() to every answer wait, so a board behind a slow
// or jittery network is heard as one on a cable is.
#include <chrono>

namespace banvero {

class TRoundTrip {
 public:
  using Duration = std::chrono::microseconds;

  // Takes one measured round trip; negative and absurd samples are kept in bounds.
  void Sample(Duration sample);
  bool Measured() const { return samples_ > 0; }
  // The smoothed round trip and its mean deviation.
  Duration Smoothed() const { return smoothed_; }
  Duration Deviation() const { return deviation_; }
  // The smoothed round trip plus four deviations, at most the ceiling: how
  // long bytes may still be on their way.
  Duration Estimate() const;
  // What an answer wait grows by: the estimate, never below the floor (a
  // serial server buffers out of sight of the connect).
  Duration Allowance() const;
  // The silence that still belongs to one answer: segments of it may arrive
  // spread by the network's jitter.
  Duration AnswerGap() const;

  // Longest sample taken, and the bounds of the allowance and the gap.
  static constexpr Duration kLongestSample = std::chrono::seconds(5);
  static constexpr Duration kFloor = std::chrono::milliseconds(500);
  static constexpr Duration kCeiling = std::chrono::seconds(5);
  static constexpr Duration kGapFloor = std::chrono::milliseconds(60);
  static constexpr Duration kGapCeiling = std::chrono::milliseconds(500);

 private:
  Duration smoothed_{0};
  Duration deviation_{0};
  long samples_ = 0;
};

}  // namespace banvero
