#include "device/protocols/HookLink.h"

#include <chrono>
#include <thread>

namespace banvero {

bool THookLink::Send(const std::uint8_t* data, int count) const {
  return hooks_.send != nullptr && hooks_.send(hooks_.user, data, count) == 0;
}

std::span<const std::uint8_t> THookLink::Answer() const {
  if (hooks_.answer == nullptr) return {};
  int count = 0;
  const std::uint8_t* data = hooks_.answer(hooks_.user, count);
  if (data == nullptr || count <= 0) return {};
  return {data, static_cast<std::size_t>(count)};
}

void THookLink::Progress(int percent) const {
  if (hooks_.progress != nullptr) hooks_.progress(hooks_.user, percent);
}

void WaitMilliseconds(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace banvero
