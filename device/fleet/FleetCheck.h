#pragma once
// A board read back and compared with the program it should hold: whether it
// is in sync, has drifted (and where, by command), cannot be read back at all
// or cannot be reached. The read is the group read's own exchange; nothing is
// ever sent to the board.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/fleet/BoardList.h"
#include "device/fleet/FleetProgram.h"
#include "device/fleet/FleetRunner.h"
#include "device/fleet/FleetTransfer.h"

namespace banvero::fleet {

// Board states, as status, check and reconcile report them.
inline constexpr const char* kInSync = "in_sync";
inline constexpr const char* kDrifted = "drifted";
inline constexpr const char* kUnreachable = "unreachable";
inline constexpr const char* kUnverifiable = "unverifiable";
inline constexpr const char* kUnknown = "unknown";

// Differences named per drifted board; the rest are left to a read and a diff by hand.
inline constexpr std::size_t kMaxNamedDifferences = 5;

struct TBoardCheck {
  TFleetResult result;  // the read-back: ok when the board gave its whole program
  std::string state;    // one of the states above; "unknown" when nothing says what it should hold
  std::vector<std::string> differences;  // drifted: the first ones, by command
  bool held = false;    // the board's program was read
  std::vector<std::uint8_t> heldBytes;  // what it holds, as a string file
};

// Reads the board back and compares it with `expected` (null: nothing is
// known it should hold).
TBoardCheck CheckBoard(const TFleetBoard& board, const TFleetRequest& request, const TFleetProgram* expected);

}  // namespace banvero::fleet
