// Program Device, Read Device and Synchronize Time as the window presents
// them: the device layer runs the command with the window's message pump and
// progress display, inside the busy lock; the window shows the outcome.
#include <QAction>
#include <QComboBox>
#include <vector>

#include "core/DeviceLibrary.h"
#include "core/Translation.h"
#include "device/transfer/BoardReason.h"
#include "device/transfer/ReadBackCheck.h"
#include "device/transfer/TransferCommands.h"
#include "device/transfer/TransferSettings.h"
#include "editor/AccessibleStatusBar.h"
#include "editor/Main.h"
#include "editor/TransferLink.h"
#include "editor/model/TransferReport.h"
#include "about/sProgressStatusBar.h"
#include "editor/sStatusBar.h"
#include "shell/MessageCatalogue.h"
#include "shell/sIni.h"

namespace banvero {

namespace {
constexpr int kProgressPanel = 3;
constexpr int kProgressPanelWidth = 200;

// Leaves the busy lock however a command ends.
class TBusyScope {
 public:
  explicit TBusyScope(TMainForm& form) : form_(form) { form_.EnterBusyLock(); }
  ~TBusyScope() { form_.LeaveBusyLock(true); }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  TMainForm& form_;
};
}  // namespace

void TMainForm::ClosePort() { link_->Close(); }

void TMainForm::SelectPort(int number) {
  if (number == selectedPort_) return;
  selectedPort_ = number;
  statusBar_->SetPanelText(2, QStringLiteral("COM%1").arg(number));
  ini_->WriteInteger("Common", "ComPort", number);
  ClosePort();
  // Numbers outside 2..8 use COM1.
  const int used = number >= 2 && number <= 8 ? number : 1;
  portActions_[static_cast<std::size_t>(used - 1)]->setChecked(true);
  link_->SetPort(used);
}

void TMainForm::SelectAddress(int box, int entry) {
  QComboBox* combo = AddressBox(box);
  // Entries beyond the box select nothing (a remote "@addr1`300" must not break the box).
  if (entry < 0 || entry >= combo->count()) return;
  combo->setCurrentIndex(entry);
}

void TMainForm::ProgressStart() {
  progress_->SetProgress(progress_->Min());
  statusBar_->SetPanelWidth(kProgressPanel, kProgressPanelWidth);
  TTransferLink::MessagePump();
}

void TMainForm::ProgressEnd() {
  progress_->SetProgress(progress_->Max());
  TTransferLink::MessagePump();
  statusBar_->SetPanelWidth(kProgressPanel, 1);
}

namespace {
TReportedTransfer Reported(TTransferCommand command) {
  switch (command) {
    case TTransferCommand::ProgramDevice: return TReportedTransfer::Program;
    case TTransferCommand::ReadDevice: return TReportedTransfer::Read;
    case TTransferCommand::SynchronizeTime: return TReportedTransfer::Clock;
  }
  return TReportedTransfer::Program;
}

TReportedBoard ReportedBoard(const TBoardOutcome& board) { return {board.address, board.result, BoardReason(board)}; }
}  // namespace

std::string TMainForm::PortLabelNow() const {
  const int used = selectedPort_ >= 2 && selectedPort_ <= 8 ? selectedPort_ : 1;
  return PortLabel(used, link_->PortDevicePath(used));
}

// A board that failed while the transfer goes on: its line stands beside its message box.
void TMainForm::PresentBoardOutcome(int command, const TBoardOutcome& board) {
  const auto kind = static_cast<TTransferCommand>(command);
  const int message = BoardMessage(kind, board);
  const TReportedBoard reported = ReportedBoard(board);
  if (message < 0 && reported.reason.empty()) return;
  const std::string text = BoardFailureText(Reported(kind), reported, PortLabelNow());
  ShowStatusMessage(QString::fromStdString(text), false, true);
  // Spoken before the box, which waits; the box says the same under its usual first line.
  Announce(statusBar_, QString::fromStdString(text));
  if (message >= 0) ShowNumberedMessageWithDetail(static_cast<unsigned>(message), text);
  else ShowCommunicationError(reported.reason);
}

// The line the transfer ends with, then what is left once every board has
// been presented as it finished: a port that did not open, and the refused
// second address. The line stays until the next action; a screen reader
// speaks it, since the status bar does not take the focus.
void TMainForm::PresentTransferOutcome(int command, const TTransferOutcome& outcome, const TProgramCheck& check) {
  if (!outcome.ran) return;
  const auto kind = static_cast<TTransferCommand>(command);
  TTransferFacts facts;
  facts.command = Reported(kind);
  facts.comNumber = selectedPort_ >= 2 && selectedPort_ <= 8 ? selectedPort_ : 1;
  facts.device = link_->PortDevicePath(facts.comNumber);
  facts.opened = outcome.opened;
  facts.openReason = outcome.openError.detail.empty() ? link_->LastOpenError() : outcome.openError.detail;
  for (const TBoardOutcome& board : outcome.boards) facts.boards.push_back(ReportedBoard(board));
  facts.bytes = outcome.bytes;
  facts.addressesEqual = outcome.addressesEqual;
  facts.equalAddress = addressD1_->currentIndex();
  facts.milliseconds = outcome.milliseconds;
  facts.check = check;
  const TStatusLine line = TransferStatusLine(facts);
  ShowStatusMessage(QString::fromStdString(line.text), line.success, true);
  Announce(statusBar_, QString::fromStdString(line.text));
  if (outcome.ran && !outcome.opened) ShowNumberedMessageWithDetail(0, line.text);
  if (outcome.addressesEqual) ShowNumberedMessage(18);
}

void TMainForm::ProgramDeviceClick() {
  if (documents_[0].Count() == 0) return;
  ClearStatusMessage();
  TBusyScope busy(*this);
  const auto kind = static_cast<int>(TTransferCommand::ProgramDevice);
  // The outcome's time is the program's: without its message boxes and without the read-back.
  const TTransferOutcome outcome =
      RunProgramDevice(link_->Control(), documents_[0], &documents_[1], addressD1_->currentIndex(),
                       addressD2_->currentIndex(), [&](const TBoardOutcome& board) { PresentBoardOutcome(kind, board); });
  const TProgramCheck check = CheckProgram(outcome);
  LogWindowTransfer(kind, outcome, check);
  PresentTransferOutcome(kind, outcome, check);
}

TProgramCheck TMainForm::CheckProgram(const TTransferOutcome& outcome) {
  TProgramCheck check;
  if (!outcome.Succeeded() || !ReadTransferSettings(ini_.get()).verify) return check;
  const int library = documents_[0].Library();
  if (!CanReadDevice(library)) {
    check.verification = TVerification::Unreadable;
    check.library = library;
    return check;
  }
  const std::vector<TReadBackCheck> checks = VerifyProgram(link_->Control(), documents_[0], &documents_[1], outcome);
  check.verification = AllVerified(checks) ? TVerification::Verified : TVerification::Failed;
  check.failure = ReadBackFailures(checks);
  return check;
}

void TMainForm::ReadDeviceClick() {
  ClearStatusMessage();
  TBusyScope busy(*this);
  if (documents_[0].Modified() && documents_[0].Count() > 0) {
    const int answer = ShowNumberedMessage(5);
    if (answer == kMessageCancel) return;
    if (answer == kMessageYes) SaveFileClick();
  }
  // A read that fails gives the document back as it was: nothing came to replace it.
  std::vector<TStrokeCommand> kept;
  for (int i = 0; i < documents_[0].Count(); ++i) kept.push_back({documents_[0].GetCode(i), documents_[0].GetStoredText(i)});
  const bool keptModified = documents_[0].Modified();
  const int address = addressD1_->currentIndex();
  TTransferOutcome outcome;
  // The read is one step: Undo gives back the program that was open before it.
  Step(0, step::kReadDevice, [&] {
    outcome = RunReadDevice(link_->Control(), documents_[0], address);
    if (!outcome.Succeeded() && outcome.opened) RestoreDocument(kept, keptModified);
  });
  const auto kind = static_cast<int>(TTransferCommand::ReadDevice);
  if (outcome.Succeeded()) {
    // What the board holds is not the file: it gets a name only when the user saves it.
    SetUntitledSource(FillPlaceholders(Tr("read from board %1 on %2"), {std::to_string(address), PortLabelNow()}));
    UpdateCommandState(kChangeContent);
  }
  LogWindowTransfer(kind, outcome);
  for (const TBoardOutcome& board : outcome.boards) PresentBoardOutcome(kind, board);
  PresentTransferOutcome(kind, outcome);
}

void TMainForm::RestoreDocument(const std::vector<TStrokeCommand>& commands, bool modified) {
  TStrokeArray& document = documents_[0];
  document.BeginUpdate();
  document.Clear();
  for (const TStrokeCommand& command : commands) document.Add(command.code, command.text);
  document.EndUpdate();
  if (!modified) document.ClearModified();
  UpdateCommandState(kChangeContent);
}

void TMainForm::SynchronizeTimeClick() {
  ClearStatusMessage();
  TBusyScope busy(*this);
  const auto kind = static_cast<int>(TTransferCommand::SynchronizeTime);
  const TTransferOutcome outcome =
      RunSynchronizeTime(link_->Control(), documents_[0], &documents_[1], addressD1_->currentIndex(),
                         addressD2_->currentIndex(), [&](const TBoardOutcome& board) { PresentBoardOutcome(kind, board); });
  LogWindowTransfer(kind, outcome);
  PresentTransferOutcome(kind, outcome);
}

}  // namespace banvero
