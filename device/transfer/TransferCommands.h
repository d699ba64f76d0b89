#pragma once
// Program Device, Read Device and Synchronize Time as commands: the port
// opened for the one command, the settings read, both boards of a double
// board, and the outcome that the window or the command line presents.
#include <functional>
#include <string>
#include <vector>

#include "device/lines/PortError.h"

namespace banvero {

class TStrokeArray;
class TTransferControl;
class TsComPort;
class TSettingsSource;

enum class TTransferCommand { ProgramDevice, ReadDevice, SynchronizeTime };

struct TBoardOutcome {
  int document = 0;  // 0 the main document, 1 the second board's
  int address = 0;
  int result = 0;    // the exchange's result
  int refusedFunction = -1;  // result 5: the function the board refused
  int exception = -1;        // result 5: its exception code, -1 when it gave none
  bool lineLost = false;  // failed because the line went away (connection closed, device unplugged)
};

struct TTransferOutcome {
  bool ran = false;        // false: nothing to do (Program Device with an empty document)
  bool opened = false;     // false after ran: the port did not open, see openError
  TPortError openError;
  std::vector<TBoardOutcome> boards;
  bool addressesEqual = false;  // the second board was refused its address
  // The one count every report gives: the bytes put on the line (program,
  // clock) or the bytes the board sent (read), over all boards of the command.
  long long bytes = 0;
  // From the start of the command to the end of its last board, without the
  // time the board reports took (a message box left open is not the line's).
  long milliseconds = 0;

  bool Succeeded() const;
};

// Numbered messages in the order the editor shows them: 0 port not present
// or busy, 1 transfer error, 2 device not responding, 18 equal addresses.
std::vector<int> OutcomeMessages(TTransferCommand command, const TTransferOutcome& outcome);

// The numbered message for one board's result, or -1 when it has none or
// when BoardReason (BoardReason.h) tells it better.
int BoardMessage(TTransferCommand command, const TBoardOutcome& board);


// Called as soon as a board's exchange has ended, while the port is still
// open, so that its outcome is shown before the next board is served.
using TBoardReport = std::function<void(const TBoardOutcome&)>;

// Sets the library's speed, then "PortSpeed" when it names a list position above 0.
void SelectTransferSpeed(TsComPort& port, int library, const TSettingsSource* settings);

// The documents get the control's hooks. `second` may be null for a single board.
TTransferOutcome RunProgramDevice(TTransferControl& control, TStrokeArray& main, TStrokeArray* second, int address1,
                                  int address2, const TBoardReport& report = {});
TTransferOutcome RunReadDevice(TTransferControl& control, TStrokeArray& main, int address);
TTransferOutcome RunSynchronizeTime(TTransferControl& control, TStrokeArray& main, TStrokeArray* second, int address1,
                                    int address2, const TBoardReport& report = {});

}  // namespace banvero
