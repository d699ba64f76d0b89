#pragma once
// A board's result in words where the numbered messages say too little: a
// read cut short, a board that holds no program, a board that refused the
// request (which function, which exception). The one wording that the
// command line, a fleet run, the transfer log and the editor all use.
#include <string>

#include "device/transfer/TransferCommands.h"

namespace banvero {

// Translated; empty for the results the numbered messages cover (0, 1, 2).
std::string BoardReason(const TBoardOutcome& board);

// "function 16 (write multiple registers)", "exception 2 (illegal data address)".
std::string ModBusFunctionText(int function);
std::string ModBusExceptionText(int exception);

}  // namespace banvero
