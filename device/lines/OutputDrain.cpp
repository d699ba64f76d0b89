/*
 * Polls a caller's queue count until nothing is left, sleeping between polls. One wait has a fixed
 * deadline; the one before a close runs it in 50 ms slices and renews its limit whenever the count
 * falls.
 */
#include "device/lines/OutputDrain.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace banvero {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kCloseStall = std::chrono::seconds(3);
}  // namespace

bool WaitOutputDrained(const std::function<long()>& queued, long characterMicroseconds, int milliseconds) {
  // A negative time counts as 0, and the queue is still asked once.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  for (;;) {
    const long waiting = queued();
    if (waiting <= 0) return true;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    // Sleep about as long as the queue needs, in steps short enough to stay responsive.
    const auto need = std::chrono::microseconds(std::clamp(waiting * characterMicroseconds, 200L, 20000L));
    // 10 characters at 1000 us sleep 10 ms; 100 would need 100 ms but are capped at 20.
    std::this_thread::sleep_for(std::min<Clock::duration>(need, deadline - now));
  }
}

void DrainOutputBeforeClose(const std::function<long()>& queued, long characterMicroseconds) {
  long waiting = queued();
  auto lastProgress = Clock::now();
  while (waiting > 0 && Clock::now() - lastProgress < kCloseStall) {
    WaitOutputDrained(queued, characterMicroseconds, 50);
    const long now = queued();
    if (now < waiting) lastProgress = Clock::now();
    waiting = now;
  }
}

}  // namespace banvero
