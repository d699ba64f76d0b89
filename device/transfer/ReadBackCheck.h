#pragma once
// Verification of a program by reading it back: each board that can be read
// is asked for its program right after it took one, and the command stream it
// gives back is compared byte for byte with the stream that was sent. Both
// sides are encoded by the same encoder, so a board holding what it was sent
// always matches.
#include <cstddef>
#include <string>
#include <vector>

#include "core/Codec.h"
#include "device/transfer/TransferCommands.h"

namespace banvero {

class TStrokeArray;
class TTransferControl;

struct TReadBackCheck {
  int document = 0;        // 0 the main document, 1 the second board's
  int address = 0;
  bool readable = true;    // false: the library cannot be read; nothing was asked
  int readResult = 0;      // the read-back exchange's result (0 it went through)
  std::string openError;   // why the port could not be opened again for the read-back, or empty
  std::size_t sent = 0;    // bytes of the stream sent
  std::size_t received = 0;  // bytes of the stream read back
  std::size_t equal = 0;   // positions where both streams hold the same byte

  bool Matches() const { return readable && readResult == 0 && received == sent && equal == sent; }
};

// Compares two command streams position by position.
TReadBackCheck CompareStreams(const TByteStream& sent, const TByteStream& received);

// Reads back every board of a program `outcome` that took its program and
// whose library can be read, and compares it with its own document (`second`
// for the second board of a double board). A board that cannot be read is
// listed with `readable` false.
std::vector<TReadBackCheck> VerifyProgram(TTransferControl& control, const TStrokeArray& main,
                                          const TStrokeArray* second, const TTransferOutcome& outcome);

// True when every check matched (and there was at least one).
bool AllVerified(const std::vector<TReadBackCheck>& checks);

// What a check found, for the user: "read back 412 of 948 bytes equal ...".
// Empty for a match. `several` prefixes the board's number and address.
std::string ReadBackText(const TReadBackCheck& check, bool several);

// The failures of all checks joined with "; ", empty when all matched.
std::string ReadBackFailures(const std::vector<TReadBackCheck>& checks);

}  // namespace banvero
