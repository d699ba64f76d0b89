#pragma once
// One board's transfer in a group transfer: its own port, control and
// documents, so that boards on different lines can run side by side, and a
// result a person can read instead of an exit code.
#include <functional>
#include <string>

#include "device/fleet/BoardList.h"
#include "device/fleet/FleetProgram.h"
#include "device/fleet/FleetRetry.h"
#include "device/fleet/FleetRunner.h"
#include "device/lines/LineSharing.h"

namespace banvero {
class TSettingsSource;
class TStrokeArray;
}

namespace banvero::fleet {

enum class TFleetCommand { Program, SetTime, Read };

const char* FleetCommandName(TFleetCommand command);  // "program", "settime", "read"

struct TFleetRequest {
  TFleetCommand command = TFleetCommand::Program;
  const TFleetProgram* program = nullptr;  // Program: the bytes every board gets, read once per run
  bool verify = false;  // Program: read back each board that can be read and compare with what was sent
  std::string folder;  // Read: where each board's string file is written
  const TSettingsSource* settings = nullptr;  // transfer keys and the "Ports" section; read from several threads
  std::function<std::string(int)> messageText;  // the numbered message's text
  const TFleetStop* stop = nullptr;  // when set, a transfer still running once its grace has passed is cut
  TLineSharing sharing;  // line locks and the wait for a line another program uses; a stop ends the wait
};

// Call once before boards run in parallel: the protocol exchanges are a process-wide registration.
void PrepareFleetTransfers();

// Runs the request for one board. Never throws for a board's fault: the result says it.
TFleetResult RunBoardTransfer(const TFleetBoard& board, const TFleetRequest& request);
// The same, saying whether the failure is safe to repeat (RetryPolicy.h).
TAttemptOutcome RunBoardAttempt(const TFleetBoard& board, const TFleetRequest& request);

// The line a board is reached by, one key for every spelling of it: a COM
// number resolved through the settings, device links and host names resolved.
std::string FleetPortKey(const TFleetBoard& board, const TSettingsSource* settings);

// The string file a read writes for a board: its name with characters that
// have a meaning in paths replaced, ending in ".$$$".
std::string ReadFileName(const std::string& boardName);

}  // namespace banvero::fleet
