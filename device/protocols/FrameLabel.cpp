/*
 * Keeps one pending frame name per thread; naming again before it is taken replaces it.
 */
#include "device/protocols/FrameLabel.h"

#include <utility>

namespace banvero {

namespace {
thread_local std::string g_nextFrame;
}

void NameNextFrame(std::string what) { g_nextFrame = std::move(what); }

std::string TakeFrameName() { return std::exchange(g_nextFrame, std::string()); }

}  // namespace banvero
