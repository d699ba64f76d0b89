// Program Device, Read Device and Synchronize Time as the window runs them:
// inside the busy lock, with the port open for this one command, progress in
// status panel 3 and the results turned into numbered messages.
#include <QAction>
#include <QComboBox>
#include <QThread>

#include "core/DeviceLibrary.h"
#include "editor/Main.h"
#include "editor/TransferLink.h"
#include "editor/sProgressStatusBar.h"
#include "editor/sStatusBar.h"
#include "core/Translation.h"
#include "shell/MessageCatalogue.h"
#include "shell/sIni.h"

namespace banvero {

namespace {
constexpr int kProgressPanel = 3;
constexpr int kProgressPanelWidth = 200;

int IntegerOr(const std::string& text, int fallback) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    return used == text.size() ? value : fallback;
  } catch (...) {
    return fallback;
  }
}

// Shows a transfer result: 1 the board did not answer, 2 a transfer error.
void ShowTransferResult(int result) {
  if (result == 1) ShowNumberedMessage(2);
  if (result == 2) ShowNumberedMessage(1);
}
}  // namespace

void TMainForm::ClosePort() { link_->Close(); }

void TMainForm::SelectPort(int number) {
  if (number == selectedPort_) return;
  selectedPort_ = number;
  statusBar_->SetPanelText(2, QStringLiteral("COM%1").arg(number));
  ini_->WriteInteger("Common", "ComPort", number);
  ClosePort();
  const int used = number >= 2 && number <= 8 ? number : 1;
  portActions_[static_cast<std::size_t>(used - 1)]->setChecked(true);
  link_->SetPort(used);
}

void TMainForm::SelectAddress(int box, int entry) {
  QComboBox* combo = AddressBox(box);
  // Entries outside the box select nothing (a remote "@addr1`300" must not break the box).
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

bool TMainForm::OpenPortForTransfer() {
  const int speed = ini_->ReadInteger("Common", "PortSpeed", 0);
  if (speed > 0) link_->SetSpeedPosition(speed);
  if (link_->Open()) return true;
  ShowNumberedMessage(0);
  return false;
}

void TMainForm::ProgramDeviceClick() {
  if (documents_[0].Count() == 0) return;
  EnterBusyLock();
  struct End {
    TMainForm* form;
    bool progress = false;
    ~End() {
      if (progress) form->ProgressEnd();
      form->ClosePort();
      form->LeaveBusyLock(true);
    }
  } end{this};
  if (!OpenPortForTransfer()) return;
  link_->Purge();
  ProgressStart();
  end.progress = true;
  auto run = [this](int index, int address) {
    const int reserved = IntegerOr(ini_->ReadString("Common", "ReservedByte", "128"), 128);
    const int service = IntegerOr(ini_->ReadString("Common", "SlujPhraze", "0"), 0);
    const bool insertError = ini_->ReadInteger("Common", "InsertError", 0) > 0;
    ShowTransferResult(documents_[static_cast<std::size_t>(index)].ProgramDevice(index, insertError, address, service, reserved));
  };
  run(0, addressD1_->currentIndex());
  if (documents_[1].Count() > 0 && IsDoubleBoard(Library())) {
    if (addressD1_->currentIndex() == addressD2_->currentIndex()) {
      ShowNumberedMessage(18);
      return;
    }
    link_->Close();
    link_->Open();
    link_->Purge();
    QThread::msleep(100);
    run(1, addressD2_->currentIndex());
  }
}

void TMainForm::ReadDeviceClick() {
  EnterBusyLock();
  struct End {
    TMainForm* form;
    bool progress = false;
    ~End() {
      if (progress) form->ProgressEnd();
      form->ClosePort();
      form->LeaveBusyLock(true);
    }
  } end{this};
  if (documents_[0].Modified() && documents_[0].Count() > 0) {
    const int answer = ShowNumberedMessage(5);
    if (answer == kMessageCancel) return;
    if (answer == kMessageYes) SaveFileClick();
  }
  if (!OpenPortForTransfer()) return;
  link_->Purge();
  ProgressStart();
  end.progress = true;
  ShowTransferResult(documents_[0].ReadDevice(addressD1_->currentIndex()));
}

void TMainForm::SynchronizeTimeClick() {
  EnterBusyLock();
  struct End {
    TMainForm* form;
    ~End() {
      form->ClosePort();
      form->LeaveBusyLock(true);
    }
  } end{this};
  if (!OpenPortForTransfer()) return;
  link_->Purge();
  auto run = [this](int index, int address) {
    const int service = IntegerOr(ini_->ReadString("Common", "SlujPhraze", "0"), 0);
    const bool insertError = ini_->ReadInteger("Common", "InsertError", 0) > 0;
    const int result = documents_[static_cast<std::size_t>(index)].SetDeviceClock(insertError, service, address);
    if (result == 0) {
      ShowStatusMessage(QString::fromStdString(Tr("The device clock is set.")), true);
    } else {
      ShowStatusMessage(QString::fromStdString(Tr("The device clock is not set.")), false);
      ShowNumberedMessage(0);
    }
  };
  run(0, addressD1_->currentIndex());
  if (IsDoubleBoard(Library()) && documents_[1].Count() == 0) {
    if (addressD1_->currentIndex() == addressD2_->currentIndex()) {
      ShowNumberedMessage(18);
      return;
    }
    link_->Close();
    link_->Open();
    link_->Purge();
    QThread::msleep(100);
    run(1, addressD2_->currentIndex());
  }
}

}  // namespace banvero
