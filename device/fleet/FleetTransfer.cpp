/*
 * Carries one board's command from its request to a result with a message and a retry cause.
 * RunBoardAttempt picks Program, SetTime or Read and hands each the same result and cause to fill
 * in. Program and Read turn down what they can before a TBoardLink exists; then the exchange runs
 * on the link's control, the cause is taken from its outcome, and the outcome is put into words.
 * PrepareFleetTransfers has to run before the first of these transfers.
 */
#include "device/fleet/FleetTransfer.h"

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/Codec.h"
#include "core/DeviceLibrary.h"
#include "core/RegularFile.h"
#include "core/StoredForm.h"
#include "core/StrokeArray.h"
#include "device/fleet/AttemptFacts.h"
#include "device/fleet/BoardLink.h"
#include "device/lines/LineKey.h"
#include "device/lines/sComPort.h"
#include "device/protocols/Exchanges.h"
#include "device/transfer/BoardReason.h"
#include "device/transfer/ReadBackCheck.h"
#include "device/transfer/TransferCommands.h"
#include "device/transfer/TransferConfirmation.h"
#include "device/transfer/TransferControl.h"

namespace banvero::fleet {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCutMessage = "interrupted: cut off before the board was done";

std::string LibraryText(int library) {
  return std::to_string(library) + " (" + LibraryEnglishName(library) + ")";
}

// Calling an empty std::function throws, so without messageText the bare number stands in: 2 gives
// "message 2".
std::string Message(const TFleetRequest& request, int number) {
  return request.messageText ? request.messageText(number) : "message " + std::to_string(number);
}

// The transfer's outcome in words; empty when every board of the entry succeeded.
std::string OutcomeText(const TFleetRequest& request, const TTransferOutcome& outcome) {
  if (!outcome.opened) {
    std::string text = Message(request, 0);
    if (!outcome.openError.detail.empty()) text += " " + outcome.openError.detail;
    return text;
  }
  std::string text;
  // Boards are named only when there is something to tell apart. The document index counts from 0,
  // so document 1 at address 5 reads "board 2 (address 5): ".
  const bool several = outcome.boards.size() > 1 || outcome.addressesEqual;
  for (const TBoardOutcome& board : outcome.boards) {
    if (board.result == 0) continue;
    if (!text.empty()) text += "; ";
    if (several) text += "board " + std::to_string(board.document + 1) + " (address " + std::to_string(board.address) + "): ";
    const std::string reason = BoardReason(board);
    // The board's own reason wins; without one, result 2 takes message 1 and any other failure
    // takes message 2.
    text += reason.empty() ? Message(request, board.result == 2 ? 1 : 2) : reason;
  }
  // Added even when no board failed, so equal addresses never give an empty text.
  if (outcome.addressesEqual) text += (text.empty() ? "" : "; ") + Message(request, 18);
  return text;
}

// A program that went through, read back when the request asks for it: the
// verdict and what confirms it, or false with the reason when the board holds
// something else.
bool Verify(const TFleetBoard& board, TBoardLink& link, const TStrokeArray& main, const TStrokeArray& second,
            const TTransferOutcome& outcome, TFleetResult& result) {
  TConfirmed confirmed = ProgramConfirmation(board.library, board.address);
  // A library that cannot be read back still passes: the result keeps the confirmation
  // ProgramConfirmation gives, and the message says that no read back was possible.
  if (!CanReadDevice(board.library)) {
    result.confirmed = ConfirmedName(confirmed);
    result.message = ProgramVerdict(confirmed) + "; library " + std::to_string(board.library) + " cannot be read back";
    return true;
  }
  // Reads back over the link the program went out on, so that link must still exist here.
  const std::vector<TReadBackCheck> checks = VerifyProgram(link.Control(), main, &second, outcome);
  if (!AllVerified(checks)) {
    result.message = ReadBackFailures(checks);
    return false;
  }
  result.confirmed = ConfirmedName(TConfirmed::ReadBack);
  result.message = ProgramVerdict(TConfirmed::ReadBack);
  return true;
}

// The program is decoded anew for each board because the decoding depends on the board's library.
// Each check that needs no line comes before the link, so a program that does not decode or is
// empty costs no line time and leaves the cause untouched.
void Program(const TFleetBoard& board, const TFleetRequest& request, TFleetResult& result, TRetryCause& cause) {
  if (request.program == nullptr) {
    result.message = "no program to send";
    return;
  }
  const TFleetProgram& program = *request.program;
  TStrokeArray main;
  TStrokeArray second;
  if (!DecodeForBoard(program.file, program.bytes, board.library, main, result.message)) return;
  if (main.Count() == 0) {
    result.message = program.file + " holds no commands; nothing to send";
    return;
  }
  // Only names the companion for DecodeForBoard, whose bytes come from the request: "show.$$$"
  // gives "show.$$1".
  const std::string companion = std::filesystem::path(program.file).replace_extension(".$$1").string();
  // Without a companion, or on a single board, second stays empty but is still passed to the
  // exchange.
  if (IsDoubleBoard(board.library) && program.hasCompanion &&
      !DecodeForBoard(companion, program.companion, board.library, second, result.message)) {
    return;
  }
  TBoardLink link(board, request);
  // Set up before the exchange, which is given its BoardEnded(), and declared after the link, so
  // it is destroyed before the control it was made from.
  TSentWatch watch(link.Control());
  const TTransferOutcome outcome =
      RunProgramDevice(link.Control(), main, &second, board.address, board.address2, watch.BoardEnded());
  // Taken from the exchange alone, before any read back, so a failed Verify does not change it.
  cause = RetryCause(AttemptFactsOf(TAttemptKind::Program, board.library, outcome, &watch));
  result.bytes = outcome.bytes;
  result.ok = outcome.Succeeded();
  if (result.ok && request.verify) {
    // Verify writes the message and confirmation itself; going on would overwrite them with the
    // verdict for an unverified program.
    result.ok = Verify(board, link, main, second, outcome, result);
    return;
  }
  const TConfirmed confirmed = ProgramConfirmation(board.library, board.address);
  if (result.ok) result.confirmed = ConfirmedName(confirmed);
  result.message = result.ok ? ProgramVerdict(confirmed) : OutcomeText(request, outcome);
}

// Both documents stay empty and carry only the library into the exchange.
void SetTime(const TFleetBoard& board, const TFleetRequest& request, TFleetResult& result, TRetryCause& cause) {
  TStrokeArray main;
  TStrokeArray second;
  main.SetLibrary(board.library);
  second.SetLibrary(board.library);
  TBoardLink link(board, request);
  const TTransferOutcome outcome = RunSynchronizeTime(link.Control(), main, &second, board.address, board.address2);
  // No watch is needed: whether program bytes went out only matters to RetryCause for the Program
  // kind.
  cause = RetryCause(AttemptFactsOf(TAttemptKind::SetTime, board.library, outcome, nullptr));
  result.bytes = outcome.bytes;
  result.ok = outcome.Succeeded();
  // No protocol answers a clock frame.
  result.message = result.ok ? "clock sent; the board does not confirm" : OutcomeText(request, outcome);
}

void Read(const TFleetBoard& board, const TFleetRequest& request, TFleetResult& result, TRetryCause& cause) {
  if (!CanReadDevice(board.library)) {
    result.message = "boards of library " + LibraryText(board.library) + " cannot be read";
    return;
  }
  // The board name goes through ReadFileName first, so a separator in it cannot lead out of the
  // folder.
  const std::string out = (std::filesystem::path(request.folder) / ReadFileName(board.name)).string();
  TStrokeArray document;
  document.SetLibrary(board.library);
  TBoardLink link(board, request);
  const TTransferOutcome outcome = RunReadDevice(link.Control(), document, board.address);
  cause = RetryCause(AttemptFactsOf(TAttemptKind::Read, board.library, outcome, nullptr));
  result.bytes = outcome.bytes;
  // Result 3 on the only board of an opened line means a partial document. It goes on to be saved,
  // while any other failure returns before the file is written.
  const bool cutShort = outcome.opened && outcome.boards.size() == 1 && outcome.boards[0].result == 3;
  result.ok = outcome.Succeeded();
  if (!result.ok && !cutShort) {
    result.message = OutcomeText(request, outcome);
    return;
  }
  // What a board sent before it fell silent is kept, but the result says it is not the whole program.
  if (document.SaveToFile(0, out) != kCodecOk) {
    // A read that came in whole still fails when its file cannot be written; the cause stays the
    // one the exchange gave.
    result.ok = false;
    result.message = CannotWriteText(out);
    return;
  }
  if (result.ok) result.confirmed = ConfirmedName(TConfirmed::Board);  // the program is what the board sent
  const std::string commands = StoredCommandsText(document);
  result.message = result.ok ? "read " + commands + " into " + out
                             : OutcomeText(request, outcome) + "; kept the " + commands + " that came in " + out;
}

}  // namespace

// The "?" answers a value outside the enumeration; the switch has no default, so compilers can
// warn about a command left out.
const char* FleetCommandName(TFleetCommand command) {
  switch (command) {
    case TFleetCommand::Program: return "program";
    case TFleetCommand::SetTime: return "settime";
    case TFleetCommand::Read: return "read";
  }
  return "?";
}

void PrepareFleetTransfers() { RegisterDeviceExchanges(); }

TAttemptOutcome RunBoardAttempt(const TFleetBoard& board, const TFleetRequest& request) {
  TAttemptOutcome attempt;
  // A reference into attempt, so whatever the command functions write is returned with it.
  TFleetResult& result = attempt.result;
  result.board = board.name;
  result.port = board.port;
  result.address = board.address;
  // A steady clock, so setting the system time during a run cannot distort the seconds, which
  // cover decoding and any read back too.
  const auto began = Clock::now();
  switch (request.command) {
    case TFleetCommand::Program: Program(board, request, result, attempt.cause); break;
    case TFleetCommand::SetTime: SetTime(board, request, result, attempt.cause); break;
    case TFleetCommand::Read: Read(board, request, result, attempt.cause); break;
  }
  // A transfer that failed after the stop's grace was cut, whatever the exchange made of it.
  if (!result.ok && request.stop != nullptr && request.stop->CutDue()) {
    result.message = kCutMessage;
    // Cleared along with the message, or a cut that looked like "no answer" would still count as
    // repeatable. A transfer that succeeded keeps its result even after the grace.
    attempt.cause = TRetryCause::None;
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  return attempt;
}

TFleetResult RunBoardTransfer(const TFleetBoard& board, const TFleetRequest& request) {
  return RunBoardAttempt(board, request).result;
}

// When no device path comes out, the port as written in the board list is used for the key.
std::string FleetPortKey(const TFleetBoard& board, const TSettingsSource* settings) {
  TsComPort port;
  port.SetPortName(board.port);
  port.SetPortSettings(settings);
  const std::string path = port.DevicePath();
  return CanonicalLineKey(path.empty() ? board.port : path);
}

std::string ReadFileName(const std::string& boardName) {
  std::string name;
  for (const char c : boardName) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so as
    // control characters where char is signed.
    const bool special = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                         c == '>' || c == '|' || static_cast<unsigned char>(c) < 0x20;
    name += special ? '_' : c;
  }
  // Runs before front() is read, which needs a name that is not empty. An empty name ends as
  // "_.$$$", "Hall 1/2" as "Hall 1_2.$$$" and ".x" as "_x.$$$".
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  if (name.front() == '.') name.front() = '_';
  return name + ".$$$";
}

}  // namespace banvero::fleet
