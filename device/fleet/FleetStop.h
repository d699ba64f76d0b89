#pragma once
// Ending a group transfer early (Ctrl+C, a service stop): once asked, no
// further board starts; boards in flight get a grace time to finish their
// exchange, after which their transfers are cut so the run ends in bounded time.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace banvero::fleet {

inline constexpr std::chrono::milliseconds kFleetStopGrace{10000};

class TFleetStop {
 public:
  // `asked` is polled (it may read a flag a signal handler sets); the grace counts from when it is first seen true.
  explicit TFleetStop(std::function<bool()> asked, std::chrono::milliseconds grace = kFleetStopGrace);

  bool Requested() const;
  // True once the grace after the request has passed: transfers still running are cut.
  bool CutDue() const;

 private:
  std::function<bool()> asked_;
  std::chrono::milliseconds grace_;
  mutable std::atomic<bool> seen_{false};
  mutable std::atomic<std::int64_t> seenAt_{0};  // steady clock, nanoseconds
};

}  // namespace banvero::fleet
