/*
 * Carries a board command from its options to its exit code. Parsing fills TransferOptions,
 * CheckTransferOptions refuses what parsing let through, and TransferSession then joins settings,
 * port and transfer control, with the progress bar and the trace attached. After the transfer,
 * OutcomeLines turns the outcome into messages and an exit code; ReportOutcome prints them and
 * LogCliTransfer stores them, so stderr and the log give the same reasons for a failure.
 */
#include "CliTransfer.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

#include "CliCommon.h"
#include "CliSettings.h"
#include "core/DeviceLibrary.h"
#include "device/protocols/Exchanges.h"
#include "device/transfer/BoardReason.h"
#include "shell/MessageCatalogue.h"
#include "shell/SettingsLocation.h"
#include "shell/TransferLog.h"
#include "shell/UserFolders.h"

namespace banvero::cli {

namespace {

constexpr int kBarWidth = 30;

// A bar on stderr, redrawn in place; only when stderr is a terminal.
TTransferView TerminalProgress(const char* activity) {
  TTransferView view;
  // The view goes back without callbacks, so redirected output gets no carriage returns or
  // half-drawn bars.
  if (::isatty(STDERR_FILENO) == 0) return view;
  auto draw = [activity](int percent) {
    // Integer division rounds down: 50% fills 15 of 30 places, 33% fills 9. The percentage must
    // stay within 0..100, because a negative count would become a huge size in the casts below.
    const int filled = percent * kBarWidth / 100;
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", activity, std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kBarWidth - filled), '-').c_str(), percent);
    std::fflush(stderr);
  };
  view.progressStart = [draw] { draw(0); };
  view.progress = draw;
  view.progressEnd = [draw] {
    draw(100);
    // Ends the redrawn line, so that the next message starts below the bar instead of overwriting
    // it.
    std::fputc('\n', stderr);
  };
  return view;
}

std::string MessageText(int number) { return BuildNumberedMessage(static_cast<unsigned>(number), {}).text; }

const char* Arrow(TFrameKind kind) {
  switch (kind) {
    case TFrameKind::Sent: return ">>";
    case TFrameKind::Received: return "<<";
    case TFrameKind::Dropped: return "<x";
    case TFrameKind::LineLost: return "!!";
  }
  return "??";
}

// One line per frame: time offset, direction, what it was, the bytes in hex.
// "<x" marks input thrown away before an exchange, "!!" where the line was lost.
void TraceFrame(const TFrameTrace& frame) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string line;
  // Three characters for each byte (a space and two hex digits) plus room for the head and the
  // name.
  line.reserve(frame.bytes.size() * 3 + 64);
  char head[96];
  std::snprintf(head, sizeof head, "%10.3f %s ", static_cast<double>(frame.offset.count()) / 1e6,
                Arrow(frame.kind));
  line += head;
  line += frame.what.empty() ? (frame.sent ? "frame" : "answer") : frame.what;
  if (frame.kind != TFrameKind::LineLost) line += " (" + std::to_string(frame.bytes.size()) + " bytes)";
  if (!frame.bytes.empty()) line += ':';
  for (const std::uint8_t byte : frame.bytes) {
    line += ' ';
    // High half first, so the byte 0x3F is written as "3F".
    line += kHex[byte >> 4];
    line += kHex[byte & 0x0F];
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

void AddTransferOptions(CLI::App& command, TransferOptions& options, bool secondBoard) {
  command.add_option("--port", options.port, "Device path, COM1..COM8, tcp://host:port or rfc2217://host:port")
      ->required()
      ->check(CLI::Validator(
          [](std::string& value) { return value.empty() ? std::string("the port must not be empty") : std::string(); },
          "PORT"));
  command.add_option("--address", options.address, "Device address 0..255 (0 reaches every board)")
      ->check(CLI::Range(0, 255));
  if (secondBoard) {
    command.add_option_function<int>(
            "--address2",
            [&options](const int& value) {
              options.address2 = value;
              // Zero is a valid address, so the value alone cannot tell whether --address2 was
              // given; CheckTransferOptions relies on this flag.
              options.address2Given = true;
            },
            "Device address of the second board of a double board")
        ->check(CLI::Range(0, 255));
  }
  command.add_option("--ini", options.ini, "Settings file (default: the editor's)");
  command.add_flag("-v,--verbose", options.verbose, "Trace every frame sent and received on stderr");
  AddWaitOption(command, options.waitSeconds);
}

void AddWaitOption(CLI::App& command, int& waitSeconds) {
  command.add_option("--wait", waitSeconds, "Seconds to wait for a line another program uses (default 600)")
      ->check(CLI::Range(0, 86400));
}

TLineSharing CliLineSharing(int waitSeconds) {
  TLineSharing sharing;
  sharing.lockFolder = RuntimeFolder();
  sharing.self = LineHolderName("banvero-cli");
  // The largest --wait, 86400 s, becomes 86,400,000 ms, which still fits an int.
  sharing.waitMilliseconds = waitSeconds * 1000;
  // Several fleet workers may wait at once: each line and holder is told once.
  auto told = std::make_shared<std::pair<std::mutex, std::set<std::string>>>();
  sharing.waiting = [told, waitSeconds](const std::string& line, const std::string& holder) {
    const std::lock_guard lock(told->first);
    // The newline keeps line and holder apart in the key, so "a" with "bc" differs from "ab" with
    // "c". A new holder of the same line is announced again.
    if (told->second.insert(line + '\n' + holder).second) {
      std::fprintf(stderr, "waiting for %s: in use by %s (up to %d s)\n", line.c_str(),
                   holder.empty() ? "another program" : holder.c_str(), waitSeconds);
    }
    // True lets the wait go on; its end is set by waitMilliseconds above.
    return true;
  };
  return sharing;
}

int CheckTransferOptions(const TransferOptions& options, int library) {
  if (IsDoubleBoard(library) && !options.address2Given && options.address != 0) {
    return Fail(kExitUsage, "library " + std::to_string(library) +
                                " is a double board: give the second board's address with --address2 "
                                "(or --address 0 to reach every board)");
  }
  if (const int checked = CheckCliSettingsFile(options.ini); checked != kExitDone) return checked;
  return kExitDone;
}

// The port and the control are given raw pointers to the settings, and the control also a
// reference to the port. The members are declared in the order settings, port, control, so they
// are destroyed in reverse and nothing outlives what it was given. Keep that order.
TransferSession::TransferSession(const TransferOptions& options, const char* activity)
    : settings_(std::make_unique<TsIni>(CliSettingsFile(options.ini))) {
  RegisterDeviceExchanges();
  // As the editor's port: no polling delay, a short write time-out.
  port_.SetComPortPollingDelay(0);
  port_.SetOutputTimeout(200);
  port_.SetPortName(options.port);
  port_.SetPortSettings(settings_.get());
  port_.SetLineSharing(CliLineSharing(options.waitSeconds));
  control_ = std::make_unique<TTransferControl>(port_, settings_.get(), TerminalProgress(activity));
  if (options.verbose) control_->SetTrace(&TraceFrame);
}

std::vector<std::string> OutcomeLines(const TTransferOutcome& outcome, int& exitCode) {
  std::vector<std::string> lines;
  exitCode = kExitDone;
  // Without an open port no board was reached, so this one line is the whole report and the board
  // results are not looked at.
  if (!outcome.opened) {
    std::string line = MessageText(0);
    if (!outcome.openError.detail.empty()) line += " " + outcome.openError.detail;
    exitCode = kExitFailed;
    lines.push_back(line);
    return lines;
  }
  // Board number and address are put in front just where more than one board could be meant.
  const bool several = outcome.boards.size() > 1 || outcome.addressesEqual;
  for (const TBoardOutcome& board : outcome.boards) {
    if (board.result == 0) continue;
    exitCode = kExitFailed;
    // The editor answers a failed clock setting with message 0; here the port
    // is known to be open, so the line says what really happened.
    const std::string where =
        several ? "board " + std::to_string(board.document + 1) + " (address " + std::to_string(board.address) + "): "
                : std::string();
    const std::string reason = BoardReason(board);
    // The board's own reason wins; without one, result 2 gives message 1 and any other failure
    // gives message 2.
    lines.push_back(where + (reason.empty() ? MessageText(board.result == 2 ? 1 : 2) : reason));
  }
  if (outcome.addressesEqual) {
    lines.push_back(MessageText(18) + " Give the second board another --address2.");
    // A board failure already noted keeps its kExitFailed; equal addresses alone give
    // kExitBadInput.
    if (exitCode == kExitDone) exitCode = kExitBadInput;
  }
  return lines;
}

int ReportOutcome(const TTransferOutcome& outcome) {
  int exitCode = kExitDone;
  // The range expression runs once before the first pass, so exitCode already has its final value
  // when the first line is printed.
  for (const std::string& line : OutcomeLines(outcome, exitCode)) Fail(exitCode, line);
  return exitCode;
}

// Builds the log record from the outcome first and then lets `verdict` and `ok` correct it, so the
// order of the steps near the end matters.
void LogCliTransfer(const char* command, const TransferOptions& options, const std::string& file,
                    const TTransferOutcome& outcome, const TransferSession& session, TConfirmed confirmed,
                    const std::string& verdict, bool ok) {
  TTransferRecord record;
  record.source = "cli";
  record.command = command;
  record.port = options.port;
  record.address = options.address;
  record.file = file;
  record.ok = outcome.Succeeded();
  int exitCode = kExitDone;
  for (const std::string& line : OutcomeLines(outcome, exitCode)) {
    // Several messages share the one field, joined as "first; second".
    record.message += (record.message.empty() ? "" : "; ") + line;
  }
  if (record.ok) record.message = verdict;
  // Must come after the verdict is stored: lowering record.ok earlier would skip that step and
  // lose the reason for the later failure.
  if (record.ok && !ok) record.ok = false;
  // Read after the correction above, so a transfer that failed afterwards is logged as
  // unconfirmed.
  record.confirmed = record.ok ? ConfirmedName(confirmed) : ConfirmedName(TConfirmed::None);
  record.bytes = outcome.bytes;
  record.seconds = session.Seconds();
  if (std::string error; !LogTransfer(record, error)) Fail(kExitDone, error);
}

}  // namespace banvero::cli
