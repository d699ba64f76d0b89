#include "editor/TransferLink.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "editor/Main.h"
#include "editor/sProgressStatusBar.h"

namespace banvero {

// The serial port itself comes from the device layer; until it is linked in
// no port is present and every open fails (message 0).
struct TTransferLink::Port {
  int number = 1;
  int baudRate = 9600;
  int speedPosition = 0;
};

TTransferLink::TTransferLink(TMainForm& form) : form_(form), port_(std::make_unique<Port>()) {}
TTransferLink::~TTransferLink() = default;

TTransferHooks TTransferLink::Hooks() {
  TTransferHooks hooks;
  hooks.send = &TTransferLink::Send;
  hooks.answer = &TTransferLink::Answer;
  hooks.progress = &TTransferLink::Progress;
  hooks.user = this;
  return hooks;
}

void TTransferLink::MessagePump() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::string TTransferLink::PortDevicePath(int) const { return {}; }
bool TTransferLink::PortPresent(int) const { return false; }
void TTransferLink::SetPort(int number) { port_->number = number; }
void TTransferLink::SetLibrarySpeed(int baudRate) { port_->baudRate = baudRate; }
void TTransferLink::SetSpeedPosition(int position) { port_->speedPosition = position; }
bool TTransferLink::Open() { return false; }
bool TTransferLink::IsOpen() const { return false; }
void TTransferLink::Close() {}
void TTransferLink::Purge() {}

int TTransferLink::Send(void*, const std::uint8_t*, int) { return 1; }

const std::uint8_t* TTransferLink::Answer(void*, int& count) {
  count = 0;
  return nullptr;
}

void TTransferLink::Progress(void* user, int percent) {
  auto* link = static_cast<TTransferLink*>(user);
  link->form_.ProgressBar()->SetProgress(std::clamp(percent, 0, 100));
}

}  // namespace banvero
