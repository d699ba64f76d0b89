#pragma once
// The exchanges' view of the transfer hooks: sending that reports whether the
// bytes went out, the answer as a byte span, progress, and plain waits.
#include <cstdint>
#include <span>
#include <string>

#include "core/TransferHooks.h"

namespace banvero {

class THookLink {
 public:
  explicit THookLink(const TTransferHooks& hooks) : hooks_(hooks) {}

  bool Usable() const { return hooks_.send != nullptr && hooks_.answer != nullptr; }
  // True when the host took every byte. `what` names the frame for the trace.
  bool Send(const std::uint8_t* data, int count, const std::string& what = {}) const;
  bool Send(std::span<const std::uint8_t> bytes, const std::string& what = {}) const {
    return Send(bytes.data(), static_cast<int>(bytes.size()), what);
  }
  // Sends the part [from, from + part.size()) of a stream of `streamSize` bytes
  // in short blocks, reporting the stream's progress before each block.
  bool SendStreamPart(std::span<const std::uint8_t> part, std::size_t from, std::size_t streamSize,
                      const std::string& what) const;
  // What arrived after the answer delay (empty when nothing did).
  std::span<const std::uint8_t> Answer(const std::string& what = {}) const;
  void Progress(int percent) const;
  // Passes a board's refusal on to the host, when it listens.
  void Refused(int function, int exception) const;

 private:
  TTransferHooks hooks_;
};

// A plain wait of the exchanges (the host's waits for the line pump events; these do not).
void WaitMilliseconds(int milliseconds);

}  // namespace banvero
