#pragma once
// The host's side of every board transfer, without a window: the send, answer
// and progress hooks on one port. The editor passes its message pump and
// progress display; the command line passes a progress bar or nothing.
// Waits never spin: they sleep in short slices and run the pump in between.
#include <cstdint>
#include <functional>
#include <span>

#include "core/TransferHooks.h"

namespace banvero {

class TsComPort;
class TSettingsSource;

struct TTransferView {
  std::function<void()> pump;             // lets the window process its events
  std::function<void()> progressStart;    // shows the progress display at 0
  std::function<void(int)> progress;      // 0..100
  std::function<void()> progressEnd;      // shows 100, then hides the display
};

class TTransferControl {
 public:
  TTransferControl(TsComPort& port, const TSettingsSource* settings, TTransferView view = {});

  TsComPort& Port() { return port_; }
  const TSettingsSource* Settings() const { return settings_; }
  const TTransferView& View() const { return view_; }

  // Hooks bound to this object, for the documents.
  TTransferHooks Hooks();

  // Send hook: raise RTS, wait for the output queue to empty, then hand the
  // bytes to the port one at a time. 0 when every byte was taken.
  int Send(const std::uint8_t* data, int count);
  // Answer hook: let the last byte leave, drop RTS, wait "AnswerDelay", poll once.
  std::span<const std::uint8_t> Answer();
  void Progress(int percent);

  // Waits the time given while the pump keeps running.
  void Pause(int milliseconds);
  void ProgressStart();
  void ProgressEnd();

 private:
  // True when the queue emptied; false when it stopped moving or the line is gone.
  bool WaitQueueEmpty();
  void Pump();

  static int SendHook(void* user, const std::uint8_t* data, int count);
  static const std::uint8_t* AnswerHook(void* user, int& count);
  static void ProgressHook(void* user, int percent);

  TsComPort& port_;
  const TSettingsSource* settings_;
  TTransferView view_;
};

}  // namespace banvero
