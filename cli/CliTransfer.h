#pragma once
// What program, read and settime share: the port and settings options, the
// progress bar, and turning a transfer's outcome into lines and an exit code.
#include <CLI/CLI.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "device/transfer/TransferCommands.h"
#include "device/transfer/TransferConfirmation.h"
#include "device/transfer/TransferControl.h"
#include "device/lines/sComPort.h"
#include "shell/sIni.h"

namespace banvero::cli {

// How long a line another program uses is waited for, unless --wait says otherwise.
inline constexpr int kDefaultLineWaitSeconds = 600;

struct TransferOptions {
  std::string port;
  std::string ini;
  int library = -1;
  int address = 0;
  int address2 = 0;
  bool address2Given = false;
  bool verbose = false;
  int waitSeconds = kDefaultLineWaitSeconds;
};

// --port, --ini, --address, --wait, -v/--verbose; --address2 when `secondBoard`.
void AddTransferOptions(CLI::App& command, TransferOptions& options, bool secondBoard);

// --wait SECONDS: how long a line in use by another program is waited for.
void AddWaitOption(CLI::App& command, int& waitSeconds);

// Line locks in the user's runtime folder; while a line is in use, stderr
// says by whom (once per holder) and the wait goes on up to `waitSeconds`.
TLineSharing CliLineSharing(int waitSeconds);

// Checks what parsing cannot: a double board needs --address2 unless
// --address reaches every board, and a named --ini must be readable.
// kExitDone, or the exit code after printing why.
int CheckTransferOptions(const TransferOptions& options, int library);

// Everything one transfer command needs, set up as the editor sets up its port.
class TransferSession {
 public:
  TransferSession(const TransferOptions& options, const char* activity);
  TTransferControl& Control() { return *control_; }
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count(); }

 private:
  std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
  std::unique_ptr<TsIni> settings_;
  TsComPort port_;
  std::unique_ptr<TTransferControl> control_;
};

// Prints one line per message of the outcome on stderr; the exit code.
int ReportOutcome(const TTransferOutcome& outcome);

// The same lines without printing; `exitCode` as ReportOutcome returns it.
std::vector<std::string> OutcomeLines(const TTransferOutcome& outcome, int& exitCode);

// Appends the transfer to the transfer log with the outcome's bytes, and on success
// `verdict` and what confirms it; when that fails, says so on stderr and goes
// on: the transfer itself happened either way. `ok` false records a transfer
// that went through but failed afterwards (a verification), `verdict` saying why.
void LogCliTransfer(const char* command, const TransferOptions& options, const std::string& file,
                    const TTransferOutcome& outcome, const TransferSession& session, TConfirmed confirmed,
                    const std::string& verdict, bool ok = true);

}  // namespace banvero::cli
