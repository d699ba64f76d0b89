#pragma once
// The running editor's hand-over mailbox: it reads every message as soon as
// the event loop runs (also inside a dialog's loop and before the window is
// ready), which answers the sender that its message was taken, and keeps the
// texts in a queue. The window carries them out in order once it is free: it
// exists, is not busy or closing, and shows no dialog but a tool window
// (which a hand-over closes).
#include <QObject>
#include <deque>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

namespace banvero {

class TMainForm;
class TsMailSlot;

class THandOverMailBox : public QObject {
 public:
  // The mailbox is opened by the caller (with the instance lock) and must
  // outlive this object.
  explicit THandOverMailBox(TsMailSlot& slot);
  ~THandOverMailBox() override;
  THandOverMailBox(const THandOverMailBox&) = delete;
  THandOverMailBox& operator=(const THandOverMailBox&) = delete;

  // The window that carries the hand-overs out, told when it becomes free or
  // closes; nullptr detaches it.
  void Attach(TMainForm* form);
  // Reads what has come without waiting for the event loop (a window being built runs none).
  void Receive();
  // Carries out what waits, as far as the window is free now.
  void HandleWaiting();
  // The window is closing: the mailbox closes, so that later starts are told
  // their text was not taken; what still waits is dropped.
  void Close();
  std::size_t Waiting() const { return waiting_.size(); }

 private:
  bool WindowFree() const;

  TsMailSlot& slot_;
  TMainForm* form_ = nullptr;
  std::deque<std::string> waiting_;
  bool handling_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QTimer> poll_;   // a mailbox without a descriptor to watch (a Windows mailslot)
  std::unique_ptr<QTimer> retry_;  // while texts wait for the window
};

}  // namespace banvero
