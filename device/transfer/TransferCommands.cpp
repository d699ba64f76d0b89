/*
 * Runs a program, read or clock command on one board or, for the two writing commands, on both
 * boards of a double board in turn. Each Run function starts a clock and passes an outcome to a
 * helper, which installs the byte tally, selects the speed, opens the port through a scope object
 * and runs one exchange per board. Results, refusals and lost lines collect in the outcome, and
 * OutcomeMessages turns them into message numbers. The scope objects undo the trace and the port
 * on every return.
 */
#include "device/transfer/TransferCommands.h"

#include <chrono>

#include "device/lines/ComPortTypes.h"
#include "device/protocols/Exchanges.h"
#include "device/protocols/ProtocolPauses.h"
#include "device/transfer/TransferControl.h"
#include "device/transfer/TransferSettings.h"
#include "core/DeviceLibrary.h"
#include "core/StrokeArray.h"
#include "device/lines/sComPort.h"

namespace banvero {

namespace {

constexpr int kReadCutShortResult = 3;

// Opens the port for one command and closes it (ending the progress display) on every way out.
class TCommandScope {
 public:
  TCommandScope(TTransferControl& control, TTransferOutcome& outcome, bool showProgress)
      : control_(control), showProgress_(showProgress) {
    // Set before the port is tried, so that a failed open is told apart from a command that had
    // nothing to do.
    outcome.ran = true;
    outcome.opened = control.Port().Open();
    if (!outcome.opened) {
      outcome.openError = control.Port().LastError();
      return;
    }
    control.Port().Purge(true, true);
    control.BeginCommand();
    if (showProgress_) control.ProgressStart();
    // Stays false when the open failed, so the destructor ends only a display that was started.
    progressShown_ = showProgress_;
  }
  ~TCommandScope() {
    if (progressShown_) control_.ProgressEnd();
    control_.Port().Close();
  }
  TCommandScope(const TCommandScope&) = delete;
  TCommandScope& operator=(const TCommandScope&) = delete;

  // The second board gets the port afresh; failures here show as its result.
  void Reopen() {
    // The line stays ours between the two boards.
    control_.Port().CloseKeepingLock();
    control_.Port().Open();
    control_.Port().Purge(true, true);
    // Resets the line account and the RTS flag for the reopened port and makes the next send drop
    // stale input. Trace offsets start again from zero too, so the second board's frames are timed
    // from here.
    control_.BeginCommand();
    control_.Pause(kPauseBeforeSecondBoard);
  }

 private:
  TTransferControl& control_;
  bool showProgress_;
  bool progressShown_ = false;
};

using Clock = std::chrono::steady_clock;

// Counts the bytes of the command on the control's trace (sent, or received
// for a read) while the trace the host set keeps getting every frame.
class TByteTally {
 public:
  TByteTally(TTransferControl& control, bool countReceived, long long& bytes)
      : control_(control), kept_(control.View().trace) {
    // The lambda owns a copy of the host's trace, since SetTrace overwrites the one in the view.
    // The counter is held by reference and grows while frames pass, so it must outlive this
    // object.
    control.SetTrace([kept = kept_, countReceived, &bytes](const TFrameTrace& frame) {
      if (CountsAmongBytes(frame, countReceived)) bytes += static_cast<long long>(frame.bytes.size());
      if (kept) kept(frame);
    });
  }
  ~TByteTally() { control_.SetTrace(kept_); }
  TByteTally(const TByteTally&) = delete;
  TByteTally& operator=(const TByteTally&) = delete;

 private:
  TTransferControl& control_;
  std::function<void(const TFrameTrace&)> kept_;
};

// The command's time, less the time its board reports kept the host (a
// message box waits for the user, not for the line).
class TCommandClock {
 public:
  void Report(const TBoardReport& report, const TBoardOutcome& board) {
    if (!report) return;
    const auto before = Clock::now();
    report(board);
    // Summed over all reports and taken off at the end: 5000 ms elapsed with 3200 ms spent in
    // reports gives 1800 ms.
    held_ += Clock::now() - before;
  }
  long Milliseconds() const {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began_ - held_).count());
  }

 private:
  Clock::time_point began_ = Clock::now();
  Clock::duration held_{0};
};

// The refusal hook writes into the board's outcome while its exchange runs.
void NoteRefusal(void* user, int function, int exception) {
  auto* board = static_cast<TBoardOutcome*>(user);
  board->refusedFunction = function;
  board->exception = exception;
}

// The hooks are assigned as a whole, so the refusal fields must be set after them or they would be
// overwritten. The document keeps a pointer to the caller's board, which is a local variable
// there; a later exchange on the same document needs a new Prepare first.
void Prepare(TTransferControl& control, TStrokeArray& document, TBoardOutcome& board) {
  document.Transfer = control.Hooks();
  document.Transfer.refused = &NoteRefusal;
  document.Transfer.refusalUser = &board;
}

// A board's exchange is over when its last byte has left the wire; a line that
// stops before that has not delivered the program, whatever the exchange thought.
int Finished(TTransferControl& control, int result) {
  // Waited for even when the exchange failed, so the line can settle before the port is closed or
  // reopened. Only a result of 0 is turned into 1; a result such as 5 keeps its own meaning.
  const bool through = control.WaitDelivered();
  return result == 0 && !through ? 1 : result;
}

// Whether a failed board's line itself went away, so a closed connection is
// not mistaken for a silent board.
void NoteLineLost(TTransferControl& control, TBoardOutcome& board) {
  // Must be asked before the port is closed or reopened for the next board, while its state still
  // belongs to this exchange.
  board.lineLost = board.result != 0 && control.Port().LineLost();
}

}  // namespace

bool TTransferOutcome::Succeeded() const {
  if (!ran || !opened || addressesEqual) return false;
  for (const TBoardOutcome& board : boards) {
    if (board.result != 0) return false;
  }
  return true;
}

std::vector<int> OutcomeMessages(TTransferCommand command, const TTransferOutcome& outcome) {
  std::vector<int> messages;
  if (!outcome.ran) return messages;
  // A list holding the single message number 0, not an empty list.
  if (!outcome.opened) return {0};
  for (const TBoardOutcome& board : outcome.boards) {
    // 0 is a real message number, so only negative values mean that there is nothing to show.
    const int message = BoardMessage(command, board);
    if (message >= 0) messages.push_back(message);
  }
  if (outcome.addressesEqual) messages.push_back(18);
  return messages;
}

int BoardMessage(TTransferCommand command, const TBoardOutcome& board) {
  if (command == TTransferCommand::SynchronizeTime) return board.result != 0 ? 0 : -1;
  // Result and message numbers cross over: result 1 gives message 2, while result 2 gives message
  // 1. A read cut short (3) is shown like result 1, and other results, such as 5, give -1.
  if (board.result == 1 || board.result == kReadCutShortResult) return 2;
  if (board.result == 2) return 1;
  return -1;
}

void SelectTransferSpeed(TsComPort& port, int library, const TSettingsSource* settings) {
  TComPortBaudRate speed = br9600;
  // When the library's rate has no matching list entry, the port keeps the speed it had; the 9600
  // above is then not applied.
  if (BaudRateFromValue(LibraryBaudRate(library), speed)) port.SetComPortSpeed(speed);
  // Comes second so that a configured speed overrides the library's. Position 0 leaves the speed
  // chosen above.
  const int position = ReadTransferSettings(settings).portSpeed;
  if (position > 0 && IsBaudRatePosition(position)) port.SetComPortSpeed(static_cast<TComPortBaudRate>(position));
}

namespace {

void ProgramBoards(TTransferControl& control, TStrokeArray& main, TStrokeArray* second, int address1, int address2,
                   const TBoardReport& report, TTransferOutcome& outcome, TCommandClock& clock) {
  // Declared before the scope and therefore destroyed after it, so frames are still counted while
  // the port is being closed.
  TByteTally tally(control, false, outcome.bytes);
  SelectTransferSpeed(control.Port(), main.Library(), control.Settings());
  TCommandScope scope(control, outcome, true);
  if (!outcome.opened) return;
  auto program = [&](TStrokeArray& document, int index, int address) {
    const TTransferSettings settings = ReadTransferSettings(control.Settings());
    TBoardOutcome board{index, address};
    Prepare(control, document, board);
    board.result = Finished(
        control, document.ProgramDevice(index, settings.insertError, address, settings.service, settings.reservedByte));
    NoteLineLost(control, board);
    // Stored only now, because the refusal hook and NoteLineLost write into the local board; an
    // earlier copy would miss their values.
    outcome.boards.push_back(board);
    clock.Report(report, board);
  };
  program(main, 0, address1);
  // The first board's result is not consulted: the second is still served after a failure,
  // provided its document is not empty.
  if (second != nullptr && second->Count() > 0 && IsDoubleBoard(main.Library())) {
    // Checked only once a second board is due, so by then the first has already had its exchange
    // and stays listed in the outcome.
    if (address1 == address2) {
      outcome.addressesEqual = true;
      return;
    }
    scope.Reopen();
    program(*second, 1, address2);
  }
}

void ReadOneBoard(TTransferControl& control, TStrokeArray& main, int address, TTransferOutcome& outcome) {
  // Counts the bytes received instead of those sent, as the answer carries the program here.
  TByteTally tally(control, true, outcome.bytes);
  SelectTransferSpeed(control.Port(), main.Library(), control.Settings());
  TCommandScope scope(control, outcome, true);
  if (!outcome.opened) return;
  TBoardOutcome board{0, address};
  Prepare(control, main, board);
  board.result = Finished(control, main.ReadDevice(address));
  NoteLineLost(control, board);
  outcome.boards.push_back(board);
}

void SetClocks(TTransferControl& control, TStrokeArray& main, TStrokeArray* second, int address1, int address2,
               const TBoardReport& report, TTransferOutcome& outcome, TCommandClock& clock) {
  TByteTally tally(control, false, outcome.bytes);
  SelectTransferSpeed(control.Port(), main.Library(), control.Settings());
  TCommandScope scope(control, outcome, false);
  if (!outcome.opened) return;
  auto setClock = [&](TStrokeArray& document, int index, int address) {
    const TTransferSettings settings = ReadTransferSettings(control.Settings());
    TBoardOutcome board{index, address};
    Prepare(control, document, board);
    board.result = Finished(control, document.SetDeviceClock(settings.insertError, settings.service, address));
    NoteLineLost(control, board);
    outcome.boards.push_back(board);
    clock.Report(report, board);
  };
  setClock(main, 0, address1);
  const bool secondEmpty = second == nullptr || second->Count() == 0;
  if (IsDoubleBoard(main.Library()) && secondEmpty) {
    if (address1 == address2) {
      outcome.addressesEqual = true;
      return;
    }
    scope.Reopen();
    // The second board's clock goes through a document of the same library.
    TStrokeArray standIn;
    standIn.SetLibrary(main.Library());
    const bool sameLibrary = second != nullptr && second->Library() == main.Library();
    setClock(sameLibrary ? *second : standIn, 1, address2);
  }
}

}  // namespace

TTransferOutcome RunProgramDevice(TTransferControl& control, TStrokeArray& main, TStrokeArray* second, int address1,
                                  int address2, const TBoardReport& report) {
  TTransferOutcome outcome;
  // Returns with ran still false and the port untouched, which OutcomeMessages turns into no
  // message at all.
  if (main.Count() == 0) return outcome;
  TCommandClock clock;
  ProgramBoards(control, main, second, address1, address2, report, outcome, clock);
  outcome.milliseconds = clock.Milliseconds();
  return outcome;
}

TTransferOutcome RunReadDevice(TTransferControl& control, TStrokeArray& main, int address) {
  TTransferOutcome outcome;
  TCommandClock clock;
  // There is no test for an empty document as in RunProgramDevice, since here the document is the
  // destination of the read.
  ReadOneBoard(control, main, address, outcome);
  outcome.milliseconds = clock.Milliseconds();
  return outcome;
}

TTransferOutcome RunSynchronizeTime(TTransferControl& control, TStrokeArray& main, TStrokeArray* second, int address1,
                                    int address2, const TBoardReport& report) {
  TTransferOutcome outcome;
  TCommandClock clock;
  // An empty main document does not stop this command, unlike RunProgramDevice.
  SetClocks(control, main, second, address1, address2, report, outcome, clock);
  outcome.milliseconds = clock.Milliseconds();
  return outcome;
}

}  // namespace banvero
