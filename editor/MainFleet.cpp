// Program Boards… and Synchronize Time on Boards…: the board list's boards
// served from the window, and the transfer log line of every transfer the
// window makes on its own port.
#include <QComboBox>
#include <QTemporaryDir>
#include <filesystem>

#include "core/StrokeArray.h"
#include "device/transfer/BoardReason.h"
#include "device/transfer/TransferCommands.h"
#include "device/transfer/TransferConfirmation.h"
#include "editor/FleetDialog.h"
#include "editor/Main.h"
#include "editor/TransferLink.h"
#include "shell/MessageCatalogue.h"
#include "shell/TransferLog.h"
#include "shell/sIni.h"

namespace banvero {

namespace {

// A copy of a window's program written to `file`: saving the window's own
// document would mark it saved although the user never saved it.
bool WriteCopy(const TStrokeArray& document, const std::string& file) {
  TStrokeArray copy;
  copy.SetLibrary(document.Library());
  for (int i = 0; i < document.Count(); ++i) copy.Add(document.GetCode(i), document.GetStoredText(i));
  return copy.SaveToFile(0, file) == 0;
}

const char* CommandName(TTransferCommand command) {
  switch (command) {
    case TTransferCommand::ProgramDevice: return "program";
    case TTransferCommand::ReadDevice: return "read";
    case TTransferCommand::SynchronizeTime: return "settime";
  }
  return "?";
}

// The outcome's messages as the log keeps them: a board's own reason where a numbered message says too little.
std::vector<std::string> LoggedMessages(TTransferCommand kind, const TTransferOutcome& outcome) {
  std::vector<std::string> lines;
  if (!outcome.opened) return {BuildNumberedMessage(0, {}).text};
  for (const TBoardOutcome& board : outcome.boards) {
    const std::string reason = BoardReason(board);
    const int message = BoardMessage(kind, board);
    if (!reason.empty()) lines.push_back(reason);
    else if (message >= 0) lines.push_back(BuildNumberedMessage(static_cast<unsigned>(message), {}).text);
  }
  if (outcome.addressesEqual) lines.push_back(BuildNumberedMessage(18, {}).text);
  return lines;
}

}  // namespace

void TMainForm::ProgramBoardsClick() {
  if (documents_[0].Count() == 0) return;
  OpenFleetDialog(static_cast<int>(fleet::TFleetCommand::Program));
}

void TMainForm::SynchronizeBoardsClick() { OpenFleetDialog(static_cast<int>(fleet::TFleetCommand::SetTime)); }

void TMainForm::OpenFleetDialog(int command) {
  ClearStatusMessage();
  // The boards' ports are opened by the transfers themselves, one of them perhaps the window's.
  ClosePort();
  TFleetDialogJob job;
  job.command = static_cast<fleet::TFleetCommand>(command);
  job.boardList = DefaultBoardListPath();
  job.settingsFile = ini_->FileName();
  QTemporaryDir folder;
  if (job.command == fleet::TFleetCommand::Program) {
    if (!folder.isValid()) return;
    const std::filesystem::path name =
        fileName_.empty() ? std::filesystem::path("untitled.$$$") : std::filesystem::path(fileName_).filename();
    job.sendFile = (std::filesystem::path(folder.path().toStdString()) / name).string();
    job.loggedFile = fileName_;
    if (!WriteCopy(documents_[0], job.sendFile)) return;
    // A double board's second program goes from the companion file, as a saved pair does.
    if (documents_[1].Count() > 0) {
      WriteCopy(documents_[1], std::filesystem::path(job.sendFile).replace_extension(".$$1").string());
    }
  }
  TFleetDialog dialog(job, this);
  toolWindow_ = &dialog;
  dialog.exec();
  toolWindow_ = nullptr;
}

void TMainForm::LogWindowTransfer(int command, const TTransferOutcome& outcome, const TProgramCheck& check) {
  if (!outcome.ran) return;
  const auto kind = static_cast<TTransferCommand>(command);
  TTransferRecord record;
  record.source = "editor";
  record.command = CommandName(kind);
  const int used = selectedPort_ >= 2 && selectedPort_ <= 8 ? selectedPort_ : 1;
  record.port = "COM" + std::to_string(used);
  const std::string device = link_->PortDevicePath(used);
  if (!device.empty()) record.port += " (" + device + ")";
  record.address = addressD1_->currentIndex();
  if (kind == TTransferCommand::ProgramDevice) record.file = fileName_;
  record.ok = outcome.Succeeded();
  for (const std::string& line : LoggedMessages(kind, outcome)) record.message += (record.message.empty() ? "" : "; ") + line;
  if (record.ok) record.message = "done";
  // A read program came from the board; a program is confirmed only where the protocol answers it; a clock never is.
  TConfirmed confirmed = TConfirmed::None;
  if (record.ok && kind == TTransferCommand::ReadDevice) confirmed = TConfirmed::Board;
  if (record.ok && kind == TTransferCommand::ProgramDevice)
    confirmed = ProgramConfirmation(documents_[0].Library(), record.address);
  if (check.verification == TVerification::Verified) confirmed = TConfirmed::ReadBack;
  if (check.verification == TVerification::Failed) {
    record.ok = false;
    record.message = check.failure;
    confirmed = TConfirmed::None;
  }
  record.confirmed = ConfirmedName(confirmed);
  // The verdict in the words the command line and a fleet run log: "sent; the board does not confirm"...
  if (record.ok && kind == TTransferCommand::ProgramDevice) record.message = ProgramVerdict(confirmed);
  if (record.ok && kind == TTransferCommand::SynchronizeTime) record.message = "clock sent; the board does not confirm";
  record.bytes = outcome.bytes;
  record.seconds = static_cast<double>(outcome.milliseconds) / 1000.0;
  std::string error;
  LogTransfer(record, error);  // the status line tells the user; a log that cannot be written stops nothing
}

}  // namespace banvero
