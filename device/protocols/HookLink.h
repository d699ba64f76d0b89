#pragma once
// The exchanges' view of the transfer hooks: sending that reports whether the
// bytes went out, the answer as a byte span, progress, and plain waits.
#include <cstdint>
#include <span>

#include "core/TransferHooks.h"

namespace banvero {

class THookLink {
 public:
  explicit THookLink(const TTransferHooks& hooks) : hooks_(hooks) {}

  bool Usable() const { return hooks_.send != nullptr && hooks_.answer != nullptr; }
  // True when the host took every byte.
  bool Send(const std::uint8_t* data, int count) const;
  bool Send(std::span<const std::uint8_t> bytes) const {
    return Send(bytes.data(), static_cast<int>(bytes.size()));
  }
  bool SendByte(std::uint8_t byte) const { return Send(&byte, 1); }
  // What arrived after the answer delay (empty when nothing did).
  std::span<const std::uint8_t> Answer() const;
  void Progress(int percent) const;

 private:
  TTransferHooks hooks_;
};

// A plain wait of the exchanges (the host's waits for the line pump events; these do not).
void WaitMilliseconds(int milliseconds);

}  // namespace banvero
