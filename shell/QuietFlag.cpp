/*
 * Keeps one process-wide flag in an atomic, so threads can set and read it without a lock.
 */
#include "shell/QuietFlag.h"

#include <atomic>

namespace banvero {

namespace {
std::atomic<bool> g_quiet{false};
}

bool QuietFlag() { return g_quiet.load(); }

void SetQuietFlag(bool quiet) { g_quiet.store(quiet); }

}  // namespace banvero
