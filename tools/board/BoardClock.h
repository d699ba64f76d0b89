#pragma once
// The board's own clock: the host's local time until a clock frame sets it.
#include <ctime>
#include <string>

#include "BoardTypes.h"

namespace banvero::board {

class TBoardClock {
 public:
  TBoardClock();
  // Sets the clock from the seven BCD fields (second .. year); false when a field is no valid time.
  bool Set(const std::uint8_t* fields, TTime at);
  std::string Text(TTime at) const;

 private:
  std::time_t base_;  // seconds of a naive calendar time (read as UTC)
  TTime anchor_;
};

// Decodes a BCD byte; -1 when a nibble is above 9.
int FromBcd(std::uint8_t byte);

}  // namespace banvero::board
