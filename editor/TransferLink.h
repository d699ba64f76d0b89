#pragma once
// The window's side of a board transfer: the serial port chosen in the Setup
// menu, the document hooks that move bytes through it while the window keeps
// painting (the message pump), and the progress display.
#include <memory>
#include <string>

#include "core/TransferHooks.h"

namespace banvero {

class TMainForm;

class TTransferLink {
 public:
  explicit TTransferLink(TMainForm& form);
  ~TTransferLink();

  TTransferHooks Hooks();

  // COM1..COM8 as the device layer maps them.
  std::string PortDevicePath(int number) const;
  bool PortPresent(int number) const;
  void SetPort(int number);
  void SetLibrarySpeed(int baudRate);
  // Speed position of the baud-rate list ("PortSpeed" > 0).
  void SetSpeedPosition(int position);

  bool Open();
  bool IsOpen() const;
  void Close();
  void Purge();

  // Lets the window process its pending events (three rounds).
  static void MessagePump();

 private:
  static int Send(void* user, const std::uint8_t* data, int count);
  static const std::uint8_t* Answer(void* user, int& count);
  static void Progress(void* user, int percent);

  TMainForm& form_;
  struct Port;
  std::unique_ptr<Port> port_;
};

}  // namespace banvero
