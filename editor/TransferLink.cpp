/*
 * Connects the main window to the device layer. One serial port lives as long as the link, and the
 * transfer control built on it reports progress through callbacks into the form. New settings
 * replace the control but keep the port and the view. Changing the port number or the speed closes
 * the port first, so neither is altered on an open line.
 */
#include "editor/TransferLink.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "device/lines/ComPortTypes.h"
#include "device/protocols/Exchanges.h"
#include "device/lines/PortList.h"
#include "device/transfer/TransferControl.h"
#include "device/lines/sComPort.h"
#include "editor/Main.h"
#include "editor/model/EditorLineSharing.h"
#include "editor/model/PortErrorText.h"
#include "about/sProgressStatusBar.h"

namespace banvero {

namespace {
// The window's port: answers are polled once without waiting, and a single
// byte may take at most 200 ms to be written.
constexpr int kPollingDelay = 0;
constexpr int kOutputTimeout = 200;
}  // namespace

TTransferLink::TTransferLink(TMainForm& form) : form_(form), port_(std::make_unique<TsComPort>()) {
  RegisterDeviceExchanges();
  port_->SetComPortPollingDelay(kPollingDelay);
  port_->SetOutputTimeout(kOutputTimeout);
  TTransferView view;
  view.pump = &TTransferLink::MessagePump;
  view.progressStart = [this] { form_.ProgressStart(); };
  view.progress = [this](int percent) { form_.ProgressBar()->SetProgress(percent); };
  view.progressEnd = [this] { form_.ProgressEnd(); };
  control_ = std::make_unique<TTransferControl>(*port_, nullptr, view);
  port_->SetLineSharing(EditorLineSharing([this](const std::string& text) {
    // The pump gives the message a chance to be painted while the calling code still holds the
    // thread.
    form_.ShowStatusMessage(QString::fromStdString(text), false);
    MessagePump();
  }));
}

TTransferLink::~TTransferLink() = default;

void TTransferLink::SetSettings(const TSettingsSource* settings) {
  settings_ = settings;
  port_->SetPortSettings(settings);
  // Copied before the assignment below destroys the control it came from. References obtained
  // earlier from Control() dangle afterwards.
  TTransferView view = control_->View();
  control_ = std::make_unique<TTransferControl>(*port_, settings, view);
}

TTransferHooks TTransferLink::Hooks() { return control_->Hooks(); }

void TTransferLink::MessagePump() {
  // AllEvents includes user input, so slots of the window can run in the middle of a transfer.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::string TTransferLink::PortDevicePath(int number) const {
  return ComDevicePath(number, settings_, PresentPorts());
}

void TTransferLink::SetPort(int number) {
  port_->Close();
  // Numbers outside 1 to 8 are clamped, then made zero-based: 3 gives 2, and 12 gives 7.
  port_->SetComPort(static_cast<TComPortNumber>(std::clamp(number, 1, 8) - 1));
}

void TTransferLink::SetLibrarySpeed(int baudRate) {
  port_->Close();
  TComPortBaudRate speed = br9600;
  // A rate that has no matching enum value leaves the speed set earlier.
  if (BaudRateFromValue(baudRate, speed)) port_->SetComPortSpeed(speed);
}

void TTransferLink::Close() { port_->Close(); }

std::string TTransferLink::LastOpenError() const {
  const TPortError& error = port_->LastError();
  return PortErrorStatusText(error);
}

}  // namespace banvero
