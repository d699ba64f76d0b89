/*
 * Remembers a stop once it is seen, and tells when the grace time counted from that first sighting
 * has run out.
 */
#include "device/fleet/FleetStop.h"

namespace banvero::fleet {

namespace {

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TFleetStop::TFleetStop(std::function<bool()> asked, std::chrono::milliseconds grace)
    : asked_(std::move(asked)), grace_(grace) {}

bool TFleetStop::Requested() const {
  if (seen_.load()) return true;
  if (!asked_ || !asked_()) return false;
  // The first thread to see the request starts the grace time.
  std::int64_t unset = 0;
  // Succeeds only while the time is still 0, so later threads keep the first one's time. It must
  // precede seen_, or CutDue could read 0.
  seenAt_.compare_exchange_strong(unset, Now());
  seen_.store(true);
  return true;
}

bool TFleetStop::CutDue() const {
  if (!Requested()) return false;
  return Now() - seenAt_.load() >= std::chrono::duration_cast<std::chrono::nanoseconds>(grace_).count();
}

}  // namespace banvero::fleet
