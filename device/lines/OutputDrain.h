#pragma once
// Waiting for a serial driver's output queue to empty, the same on every
// platform: the line gives its queue count and its time per character.
#include <functional>

namespace banvero {

// True once `queued()` reports no byte waiting; false when `milliseconds` pass first.
bool WaitOutputDrained(const std::function<long()>& queued, long characterMicroseconds, int milliseconds);

// Before a close: waits while the queue still shrinks, giving up after a few
// seconds without progress (a stalled driver must not hang the close).
void DrainOutputBeforeClose(const std::function<long()>& queued, long characterMicroseconds);

}  // namespace banvero
