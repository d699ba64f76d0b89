#pragma once
// What the board model is told at start and what it reports.
#include <cstdint>
#include <string>
#include <vector>

#include "device/lines/SimulatedUart.h"

namespace banvero::board {

using TTime = TLineTime;

struct TBoardOptions {
  int library = 0;
  int address = 1;             // the board's own device address
  bool silent = false;         // never answers a handshake
  std::vector<std::uint8_t> program;  // preloaded command stream (with its end marker)
  bool hasProgram = false;
  int burstBytes = 256;        // a read answer goes out in bursts of this size
  int burstPauseMs = 50;       // with this pause between bursts (below the reader's 250 ms)
  long characterMicroseconds = 0;  // line time of one byte, 0 when the line has none
  int frameTimeoutMs = 1000;   // silence that abandons a frame begun
  std::size_t capacity = 16 * 1024;  // longest program the board stores
  int dropFirst = 0;           // requests for this board ignored, as if lost on the line, before it serves any
};

struct TBoardEvent {
  std::string event;     // "program", "clock", "read"
  std::string protocol;  // "simple", "modbus", "5c"
  int address = 0;       // as the request gave it
  int board = 0;         // on a bus of several boards, the address of the one that reported; else 0
  bool ok = true;
  std::string error;
  std::vector<std::uint8_t> stream;
  std::string time;      // the board's clock, "YYYY-MM-DD HH:MM:SS"
};

}  // namespace banvero::board
