#pragma once
// What the next frame an exchange sends or receives is ("handshake", "block 3
// of 18", "answer"), for the transfer's trace. The exchanges name their frames
// here just before handing them to the hooks; the host takes the name when it
// records the frame. One name per thread, so parallel transfers never mix.
#include <string>

namespace banvero {

void NameNextFrame(std::string what);
// The name given since the last call (empty when none), cleared by taking it.
std::string TakeFrameName();

}  // namespace banvero
