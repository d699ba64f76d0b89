#pragma once
// The window's side of a board transfer: the serial port chosen in the Setup
// menu and the transfer control of the device layer, given the window's
// message pump and progress display so the window keeps painting while bytes
// go out.
#include <memory>
#include <string>

#include "core/TransferHooks.h"
#include "device/transfer/TransferCommands.h"

namespace banvero {

class TMainForm;
class TSettingsSource;
class TsComPort;
class TTransferControl;

class TTransferLink {
 public:
  explicit TTransferLink(TMainForm& form);
  ~TTransferLink();

  // Needs the settings store: the "Ports" section maps COM numbers, and the
  // transfer settings ("AnswerDelay", "PortSpeed"...) are read from it.
  void SetSettings(const TSettingsSource* settings);
  TTransferHooks Hooks();
  TTransferControl& Control() { return *control_; }

  // COM1..COM8: the device behind a number (empty when none) and whether it is present.
  std::string PortDevicePath(int number) const;
  bool PortPresent(int number) const { return !PortDevicePath(number).empty(); }
  void SetPort(int number);
  void SetLibrarySpeed(int baudRate);
  void Close();
  // What the last failed open said (device and reason), for the status line.
  std::string LastOpenError() const;

  // Lets the window process its pending events (three rounds).
  static void MessagePump();

 private:
  TMainForm& form_;
  const TSettingsSource* settings_ = nullptr;
  std::unique_ptr<TsComPort> port_;
  std::unique_ptr<TTransferControl> control_;
};

}  // namespace banvero
