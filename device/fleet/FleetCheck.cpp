/*
 * Reads one board back into a document and settles its state step by step. A library that cannot
 * be read back is unverifiable before any link is made, a failed read is unreachable, and a good
 * read with no expected program is unknown. Otherwise the expected file is decoded for the board's
 * library and both documents are encoded; equal streams mean in sync. The result's ok flag says
 * that the read went through, not that the program matches, so a drifted board is still ok.
 */
#include "device/fleet/FleetCheck.h"

#include <chrono>

#include "core/Codec.h"
#include "core/DeviceLibrary.h"
#include "core/ProgramDiff.h"
#include "core/StrokeArray.h"
#include "device/fleet/BoardLink.h"
#include "device/protocols/Exchanges.h"
#include "device/transfer/BoardReason.h"
#include "device/transfer/TransferCommands.h"
#include "device/transfer/TransferConfirmation.h"

namespace banvero::fleet {

namespace {

using Clock = std::chrono::steady_clock;

// Why the read-back did not bring the whole program.
std::string ReadFailure(const TFleetRequest& request, const TTransferOutcome& outcome) {
  // The tests go from the earliest failure to the latest. The list of boards must be known to hold
  // an entry before front() is called on it.
  if (!outcome.opened) {
    std::string text = request.messageText ? request.messageText(0) : "the port could not be opened";
    if (!outcome.openError.detail.empty()) text += " " + outcome.openError.detail;
    return text;
  }
  if (outcome.boards.empty()) return "the board did not answer";
  const TBoardOutcome& board = outcome.boards.front();
  if (const std::string reason = BoardReason(board); !reason.empty()) return reason;
  // Result 2 picks message 1, and other results that BoardReason has no text for pick message 2.
  const int message = board.result == 2 ? 1 : 2;
  return request.messageText ? request.messageText(message) : "message " + std::to_string(message);
}

// The document as the string file a read writes.
std::vector<std::uint8_t> HeldFile(const TStrokeArray& document) {
  TByteStream bytes;
  document.EncodeStream(0, bytes);
  EndStringFile(bytes, document.Library());
  return bytes;
}

// Compares what was read with what should be there.
void Compare(const TFleetBoard& board, const TFleetProgram& expected, const TStrokeArray& held, TBoardCheck& check) {
  TStrokeArray wanted;
  std::string error;
  // A file that cannot be decoded for this library says nothing about the board, so the state is
  // unverifiable while ok and the held bytes stay set.
  if (!DecodeForBoard(expected.file, expected.bytes, board.library, wanted, error)) {
    check.state = kUnverifiable;
    check.result.message = "cannot compare: " + error;
    return;
  }
  TByteStream wantedStream;
  TByteStream heldStream;
  wanted.EncodeStream(0, wantedStream);
  held.EncodeStream(0, heldStream);
  // Both sides pass through the same encoder, so the comparison covers the commands and not how
  // the file happened to be stored.
  if (wantedStream == heldStream) {
    check.state = kInSync;
    check.result.message = "in sync: the board holds " + expected.file;
    return;
  }
  check.state = kDrifted;
  check.differences = ProgramDifferences(wanted, held, kMaxNamedDifferences);
  // The message below takes front(), so the list must not be empty even when no single command
  // could be named.
  if (check.differences.empty()) check.differences.push_back("the command streams differ");
  check.result.message = "drifted: " + check.differences.front();
}

void Check(const TFleetBoard& board, const TFleetRequest& request, const TFleetProgram* expected, TBoardCheck& check) {
  if (!CanReadDevice(board.library)) {
    check.state = kUnverifiable;
    check.result.message = "boards of library " + std::to_string(board.library) + " cannot be read back";
    return;
  }
  TStrokeArray held;
  held.SetLibrary(board.library);
  TBoardLink link(board, request);
  const TTransferOutcome outcome = RunReadDevice(link.Control(), held, board.address);
  check.result.bytes = outcome.bytes;
  // A board that answers that it has no program was still read: it goes on to the comparison
  // instead of counting as unreachable.
  const bool empty = outcome.opened && outcome.boards.size() == 1 && outcome.boards[0].result == kResultNoProgram;
  if (!outcome.Succeeded() && !empty) {
    check.state = kUnreachable;
    check.result.message = ReadFailure(request, outcome);
    return;
  }
  // The board answered: the check itself went through, whatever it found.
  check.result.ok = true;
  check.result.confirmed = ConfirmedName(TConfirmed::ReadBack);
  check.held = true;
  check.heldBytes = HeldFile(held);
  if (expected == nullptr) {
    check.state = kUnknown;
    check.result.message = "read back; nothing says what the board should hold";
    return;
  }
  Compare(board, *expected, held, check);
}

}  // namespace

// The board's name, port and address are filled in before the check, so its early returns carry
// them too. The time includes making the link.
TBoardCheck CheckBoard(const TFleetBoard& board, const TFleetRequest& request, const TFleetProgram* expected) {
  TBoardCheck check;
  check.result.board = board.name;
  check.result.port = board.port;
  check.result.address = board.address;
  const auto began = Clock::now();
  Check(board, request, expected, check);
  check.result.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  return check;
}

}  // namespace banvero::fleet
