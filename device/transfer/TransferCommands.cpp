#include "device/transfer/TransferCommands.h"

#include "device/lines/ComPortTypes.h"
#include "device/transfer/TransferControl.h"
#include "device/transfer/TransferSettings.h"
#include "core/DeviceLibrary.h"
#include "core/StrokeArray.h"
#include "device/lines/sComPort.h"

namespace banvero {

namespace {

constexpr int kBeforeSecondBoard = 100;

// Opens the port for one command and closes it (ending the progress display) on every way out.
class TCommandScope {
 public:
  TCommandScope(TTransferControl& control, TTransferOutcome& outcome, bool showProgress)
      : control_(control), showProgress_(showProgress) {
    outcome.ran = true;
    outcome.opened = control.Port().Open();
    if (!outcome.opened) {
      outcome.openError = control.Port().LastError();
      return;
    }
    control.Port().Purge(true, true);
    control.BeginCommand();
    if (showProgress_) control.ProgressStart();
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
    control_.BeginCommand();
    control_.Pause(kBeforeSecondBoard);
  }

 private:
  TTransferControl& control_;
  bool showProgress_;
  bool progressShown_ = false;
};

void Prepare(TTransferControl& control, TStrokeArray& document) {
  document.Transfer = control.Hooks();
}

// A board's exchange is over when its last byte has left the wire; a line that
// stops before that has not delivered the program, whatever the exchange thought.
int Finished(TTransferControl& control, int result) {
  const bool through = control.WaitDelivered();
  return result == 0 && !through ? 1 : result;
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
  if (!outcome.opened) return {0};
  for (const TBoardOutcome& board : outcome.boards) {
    const int message = BoardMessage(command, board);
    if (message >= 0) messages.push_back(message);
  }
  if (outcome.addressesEqual) messages.push_back(18);
  return messages;
}

int BoardMessage(TTransferCommand command, const TBoardOutcome& board) {
  if (command == TTransferCommand::SynchronizeTime) return board.result != 0 ? 0 : -1;
  if (board.result == 1 || board.result == 3) return 2;
  if (board.result == 2) return 1;
  return -1;
}

void SelectTransferSpeed(TsComPort& port, int library, const TSettingsSource* settings) {
  TComPortBaudRate speed = br9600;
  if (BaudRateFromValue(LibraryBaudRate(library), speed)) port.SetComPortSpeed(speed);
  const int position = ReadTransferSettings(settings).portSpeed;
  if (position > 0 && IsBaudRatePosition(position)) port.SetComPortSpeed(static_cast<TComPortBaudRate>(position));
}

TTransferOutcome RunProgramDevice(TTransferControl& control, TStrokeArray& main, TStrokeArray* second, int address1,
                                  int address2, const TBoardReport& report) {
  TTransferOutcome outcome;
  if (main.Count() == 0) return outcome;
  SelectTransferSpeed(control.Port(), main.Library(), control.Settings());
  TCommandScope scope(control, outcome, true);
  if (!outcome.opened) return outcome;
  auto program = [&](TStrokeArray& document, int index, int address) {
    const TTransferSettings settings = ReadTransferSettings(control.Settings());
    Prepare(control, document);
    const int result = Finished(
        control, document.ProgramDevice(index, settings.insertError, address, settings.service, settings.reservedByte));
    outcome.boards.push_back({index, address, result});
    if (report) report(outcome.boards.back());
  };
  program(main, 0, address1);
  if (second != nullptr && second->Count() > 0 && IsDoubleBoard(main.Library())) {
    if (address1 == address2) {
      outcome.addressesEqual = true;
      return outcome;
    }
    scope.Reopen();
    program(*second, 1, address2);
  }
  return outcome;
}

TTransferOutcome RunReadDevice(TTransferControl& control, TStrokeArray& main, int address) {
  TTransferOutcome outcome;
  SelectTransferSpeed(control.Port(), main.Library(), control.Settings());
  TCommandScope scope(control, outcome, true);
  if (!outcome.opened) return outcome;
  Prepare(control, main);
  outcome.boards.push_back({0, address, Finished(control, main.ReadDevice(address))});
  return outcome;
}

TTransferOutcome RunSynchronizeTime(TTransferControl& control, TStrokeArray& main, TStrokeArray* second, int address1,
                                    int address2, const TBoardReport& report) {
  TTransferOutcome outcome;
  SelectTransferSpeed(control.Port(), main.Library(), control.Settings());
  TCommandScope scope(control, outcome, false);
  if (!outcome.opened) return outcome;
  auto setClock = [&](TStrokeArray& document, int index, int address) {
    const TTransferSettings settings = ReadTransferSettings(control.Settings());
    Prepare(control, document);
    const int result = document.SetDeviceClock(settings.insertError, settings.service, address);
    outcome.boards.push_back({index, address, Finished(control, result)});
    if (report) report(outcome.boards.back());
  };
  setClock(main, 0, address1);
  const bool secondEmpty = second == nullptr || second->Count() == 0;
  if (IsDoubleBoard(main.Library()) && secondEmpty) {
    if (address1 == address2) {
      outcome.addressesEqual = true;
      return outcome;
    }
    scope.Reopen();
    // The second board's clock goes through a document of the same library.
    TStrokeArray standIn;
    standIn.SetLibrary(main.Library());
    const bool sameLibrary = second != nullptr && second->Library() == main.Library();
    setClock(sameLibrary ? *second : standIn, 1, address2);
  }
  return outcome;
}

}  // namespace banvero
