#pragma once
// The host's side of every board transfer, without a window: the send, answer
// and progress hooks on one port. The editor passes its message pump and
// progress display; the command line passes a progress bar or nothing.
// Waits never spin: they sleep in short slices and run the pump in between.
//
// A transfer is judged by the wire, not by the port's queue: where the line's
// queue does not follow the wire (pseudo-terminal, TCP, RFC 2217) the control
// counts the line time of what it wrote and treats its end as the drain.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/TransferHooks.h"
#include "device/transfer/LineAccount.h"

namespace banvero {

class TRoundTrip;
class TsComPort;
class TSettingsSource;

// One frame as it crossed the port, for a trace.
// What a traced frame is: bytes put on the line, bytes taken as an answer,
// bytes read before an exchange and thrown away, or a note on the line itself.
enum class TFrameKind { Sent, Received, Dropped, LineLost };

struct TFrameTrace {
  bool sent = true;                        // false: received, dropped or a note
  TFrameKind kind = TFrameKind::Sent;
  std::chrono::microseconds offset{0};     // since the command began
  std::string what;                        // "handshake", "block 2 of 9", "answer"...
  std::span<const std::uint8_t> bytes;
};

// Whether a frame counts among the bytes sent (or, for reads, received);
// dropped input and notes never do.
inline bool CountsAmongBytes(const TFrameTrace& frame, bool countReceived) {
  return frame.kind == (countReceived ? TFrameKind::Received : TFrameKind::Sent);
}

struct TTransferView {
  std::function<void()> pump;             // lets the window process its events
  std::function<void()> progressStart;    // shows the progress display at 0
  std::function<void(int)> progress;      // 0..100
  std::function<void()> progressEnd;      // shows 100, then hides the display
  std::function<void(const TFrameTrace&)> trace;  // every frame sent and received
};

class TTransferControl {
 public:
  TTransferControl(TsComPort& port, const TSettingsSource* settings, TTransferView view = {});

  TsComPort& Port() { return port_; }
  const TSettingsSource* Settings() const { return settings_; }
  const TTransferView& View() const { return view_; }
  void SetTrace(std::function<void(const TFrameTrace&)> trace) { view_.trace = std::move(trace); }
  // A check that ends a transfer early: once it says true, waits return at
  // once and sends and answers fail, so the exchange ends as a failure.
  void SetCut(std::function<bool()> cut) { cut_ = std::move(cut); }

  // Hooks bound to this object, for the documents.
  TTransferHooks Hooks();

  // Starts a command on a freshly opened port: the line account and the
  // trace's time start again, and the next send drops stale input first.
  void BeginCommand();

  // Send hook: drop stale input before the first frame of an exchange, raise
  // RTS, wait until the line is idle, write the bytes as one block and return
  // when the last of them has started on the wire. 0 when every byte went out.
  int Send(const std::uint8_t* data, int count);
  // Answer hook: let the last byte leave, drop RTS, wait the answer delay, then
  // take what arrives until the board pauses. On a network line the wait is
  // stretched by the line's measured round trip and ends at the first byte;
  // the pause that ends an answer allows for the network's jitter.
  std::span<const std::uint8_t> Answer();
  // The answer delay of one board ("answer_ms" of a board list); 0 leaves it
  // to the line's "answer=" and then to the common "AnswerDelay".
  void SetBoardAnswerDelay(int milliseconds) { boardAnswerMs_ = milliseconds; }
  // The answer delay in force, before any allowance for the network.
  int AnswerDelay() const;
  void Progress(int percent);

  // Waits until the last byte written has left the wire; false when the line
  // stopped moving or is gone. A command ends no sooner.
  bool WaitLineIdle();
  // The end of a command: the line idle, and on a network line the bytes
  // given time to cross it, since a server may drop what it still holds
  // when the connection closes.
  bool WaitDelivered();

  // Waits the time given while the pump keeps running.
  void Pause(int milliseconds);
  void ProgressStart();
  void ProgressEnd();

 private:
  // True when the port's queue emptied; false when it stopped moving or the line is gone.
  bool WaitQueueEmpty();
  void PauseUntil(std::chrono::steady_clock::time_point when);
  // Reads and drops what is waiting, and on lines behind a server what is still on its way.
  void DropStaleInput();
  void Trace(TFrameKind kind, std::string what, std::span<const std::uint8_t> bytes);
  // Reads what is waiting on the line and traces it as dropped; the line keeps nothing.
  void TakeStaleInput();
  // Traces, once per command, that the line is gone and during which frame.
  void TraceLineLost(const std::string& during);
  // On a network line: polls until the first byte of the answer (kept) or
  // `deadline`; a byte that came is a round-trip sample from `start`.
  bool WaitFirstByte(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point deadline,
                     TRoundTrip& roundTrip);
  // Appends what is waiting; the count read, 0 when nothing was.
  int TakeWaiting();
  void Pump();
  bool Cut() const { return cut_ && cut_(); }

  static int SendHook(void* user, const std::uint8_t* data, int count);
  static const std::uint8_t* AnswerHook(void* user, int& count);
  static void ProgressHook(void* user, int percent);

  TsComPort& port_;
  const TSettingsSource* settings_;
  TTransferView view_;
  TLineAccount line_;
  std::chrono::steady_clock::time_point began_;
  std::vector<std::uint8_t> answer_;
  bool dropInput_ = true;
  bool rtsRaised_ = false;
  bool lossTraced_ = false;
  int boardAnswerMs_ = 0;
  bool unanswered_ = false;  // bytes went out after the last answer that came
  std::function<bool()> cut_;
};

}  // namespace banvero
