#pragma once
// The board exchanges of the three protocol families, and their registration
// with the document core. Results: 0 done, 1 no answer / wrong answer / the
// line failed, 2 the board sent a command the library does not have, 3 (read)
// the board fell silent before the end of its program, 4 (read) the board
// answered that it holds no program, 5 the board refused the request (the
// refusal hook has heard which function and exception).
#include "core/TransferHooks.h"

namespace banvero {

inline constexpr int kResultNoProgram = 4;
inline constexpr int kResultRefused = 5;

int ProgramSimple(const TProgramRequest& request);
int ProgramModBus(const TProgramRequest& request);
int Program5C(const TProgramRequest& request);

int ReadBoard(const TReadRequest& request);

int SetClockSimple(const TClockRequest& request);
int SetClockModBus(const TClockRequest& request);
int SetClock5C(const TClockRequest& request);

// Installs the exchanges above as the document's board exchanges. Every
// program that transfers calls it once at start.
void RegisterDeviceExchanges();

}  // namespace banvero
