// Program Device, Read Device and Synchronize Time as the window presents
// them: the device layer runs the command with the window's message pump and
// progress display, inside the busy lock; the window shows the outcome.
#include <QAction>
#include <QComboBox>

#include "core/DeviceLibrary.h"
#include "core/Translation.h"
#include "device/TransferCommands.h"
#include "editor/Main.h"
#include "editor/TransferLink.h"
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

void TMainForm::PresentBoardOutcome(int command, const TBoardOutcome& board) {
  const auto kind = static_cast<TTransferCommand>(command);
  if (kind == TTransferCommand::SynchronizeTime) {
    if (board.result == 0) {
      ShowStatusMessage(QString::fromStdString(Tr("The device clock is set.")), true);
    } else {
      ShowStatusMessage(QString::fromStdString(Tr("The device clock is not set.")), false);
    }
  }
  const int message = BoardMessage(kind, board);
  if (message >= 0) ShowNumberedMessage(static_cast<unsigned>(message));
}

// What is left once every board has been presented as it finished: a port
// that did not open, and the refused second address.
void TMainForm::PresentTransferOutcome(const TTransferOutcome& outcome) {
  if (outcome.ran && !outcome.opened) {
    // Message 0 names no reason; the status line says which device and why,
    // in red at first and as the panel's plain text after the next clock tick.
    const QString reason = QString::fromStdString(link_->LastOpenError());
    statusBar_->SetPanelText(4, reason);
    ShowStatusMessage(reason, false);
    ShowNumberedMessage(0);
  }
  if (outcome.addressesEqual) ShowNumberedMessage(18);
}

void TMainForm::ProgramDeviceClick() {
  if (documents_[0].Count() == 0) return;
  TBusyScope busy(*this);
  const auto kind = static_cast<int>(TTransferCommand::ProgramDevice);
  const TTransferOutcome outcome =
      RunProgramDevice(link_->Control(), documents_[0], &documents_[1], addressD1_->currentIndex(),
                       addressD2_->currentIndex(), [&](const TBoardOutcome& board) { PresentBoardOutcome(kind, board); });
  PresentTransferOutcome(outcome);
}

void TMainForm::ReadDeviceClick() {
  TBusyScope busy(*this);
  if (documents_[0].Modified() && documents_[0].Count() > 0) {
    const int answer = ShowNumberedMessage(5);
    if (answer == kMessageCancel) return;
    if (answer == kMessageYes) SaveFileClick();
  }
  const TTransferOutcome outcome = RunReadDevice(link_->Control(), documents_[0], addressD1_->currentIndex());
  for (const TBoardOutcome& board : outcome.boards) PresentBoardOutcome(static_cast<int>(TTransferCommand::ReadDevice), board);
  PresentTransferOutcome(outcome);
}

void TMainForm::SynchronizeTimeClick() {
  TBusyScope busy(*this);
  const auto kind = static_cast<int>(TTransferCommand::SynchronizeTime);
  const TTransferOutcome outcome =
      RunSynchronizeTime(link_->Control(), documents_[0], &documents_[1], addressD1_->currentIndex(),
                         addressD2_->currentIndex(), [&](const TBoardOutcome& board) { PresentBoardOutcome(kind, board); });
  PresentTransferOutcome(outcome);
}

}  // namespace banvero
