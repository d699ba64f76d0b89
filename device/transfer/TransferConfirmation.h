#pragma once
// How far a transfer's verdict is confirmed: by the board's own answer, by
// reading the program back, or not at all (the protocol has no answer after
// the stream, so "sent" is all the host can know).
#include <string>

namespace banvero {

enum class TConfirmed { None, Board, ReadBack };

// "none", "board", "read-back": the words of the JSON results and the transfer log.
const char* ConfirmedName(TConfirmed confirmed);

// What confirms a program sent to a board of the library at `address`. A
// clock frame has no answer in any protocol: its confirmation is always None.
TConfirmed ProgramConfirmation(int library, int address);

// The verdict of a program that went through: "programmed" when the board
// confirmed it, "programmed; verified by reading back" when the program read
// back equals what was sent, else "sent; the board does not confirm".
std::string ProgramVerdict(TConfirmed confirmed);

}  // namespace banvero
