/*
 * Wraps the host's transfer hooks so that exchanges can call them without testing for null. Each
 * send or answer first leaves the frame's name for the trace, then calls the hook on the same
 * thread, where the host can take it.
 */
#include "device/protocols/HookLink.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/protocols/FrameLabel.h"
#include "device/protocols/StreamSupport.h"

namespace banvero {

namespace {
// Bytes per call while a stream goes out: small enough for the progress to
// follow the wire, large enough that the host is not woken for every byte.
constexpr std::size_t kStreamBlock = 64;
}  // namespace

bool THookLink::Send(const std::uint8_t* data, int count, const std::string& what) const {
  if (hooks_.send == nullptr) return false;
  NameNextFrame(what);
  // The hook reports success as 0, which becomes true here.
  return hooks_.send(hooks_.user, data, count) == 0;
}

bool THookLink::SendStreamPart(std::span<const std::uint8_t> part, std::size_t from, std::size_t streamSize,
                               const std::string& what) const {
  // A part of 150 bytes goes out as 64, 64 and 22. The first failed block ends the sending,
  // leaving the rest unsent.
  for (std::size_t at = 0; at < part.size(); at += kStreamBlock) {
    const std::size_t size = std::min(kStreamBlock, part.size() - at);
    // Positions count in the whole stream, so a part starting at 100 reports its first full block
    // as ending at byte 163.
    Progress(StreamProgress(from + at + size - 1, streamSize));
    const std::string name = what + " bytes " + std::to_string(from + at) + ".." + std::to_string(from + at + size - 1);
    if (!Send(part.subspan(at, size), name)) return false;
  }
  return true;
}

// The span points into the hook's own memory and copies nothing.
std::span<const std::uint8_t> THookLink::Answer(const std::string& what) const {
  if (hooks_.answer == nullptr) return {};
  NameNextFrame(what);
  int count = 0;
  const std::uint8_t* data = hooks_.answer(hooks_.user, count);
  if (data == nullptr || count <= 0) return {};
  return {data, static_cast<std::size_t>(count)};
}

void THookLink::Progress(int percent) const {
  if (hooks_.progress != nullptr) hooks_.progress(hooks_.user, percent);
}

void THookLink::Refused(int function, int exception) const {
  if (hooks_.refused != nullptr) hooks_.refused(hooks_.refusalUser, function, exception);
}

void WaitMilliseconds(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace banvero
