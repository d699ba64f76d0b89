#include "device/transfer/TransferControl.h"

#include <algorithm>
#include <thread>

#include "device/lines/RoundTrip.h"
#include "device/lines/sComPort.h"
#include "device/protocols/FrameLabel.h"
#include "device/protocols/ProtocolPauses.h"
#include "device/transfer/TransferSettings.h"

namespace banvero {

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
// Longest single sleep between two runs of the pump.
constexpr int kPumpSlice = 10;
// A queue that does not shrink for this long is stuck (flow control held, device gone).
constexpr auto kQueueStall = milliseconds(2000);
// After a UART's queue is empty the last byte is still being shifted out.
constexpr auto kLastByteOut = milliseconds(10);
// An answer is complete when the board has paused this long (or four characters, if longer).
constexpr auto kAnswerPause = milliseconds(kPauseAfterAnswer);
// How often a network line is looked at while its answer is awaited.
constexpr auto kFirstByteSlice = milliseconds(2);
// Behind a server, stale bytes may still be on their way when the exchange starts.
constexpr auto kStaleWindow = milliseconds(30);
}  // namespace

TTransferControl::TTransferControl(TsComPort& port, const TSettingsSource* settings, TTransferView view)
    : port_(port), settings_(settings), view_(std::move(view)) {
  BeginCommand();
}

TTransferHooks TTransferControl::Hooks() {
  TTransferHooks hooks;
  hooks.send = &TTransferControl::SendHook;
  hooks.answer = &TTransferControl::AnswerHook;
  hooks.progress = &TTransferControl::ProgressHook;
  hooks.user = this;
  return hooks;
}

void TTransferControl::BeginCommand() {
  line_.Reset();
  began_ = Clock::now();
  dropInput_ = true;
  rtsRaised_ = false;
  lossTraced_ = false;
  unanswered_ = false;
}

void TTransferControl::Pump() {
  if (view_.pump) view_.pump();
}

void TTransferControl::Pause(int milliseconds) {
  PauseUntil(Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds)));
}

void TTransferControl::PauseUntil(Clock::time_point end) {
  for (;;) {
    const auto now = Clock::now();
    if (now >= end || Cut()) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, milliseconds(kPumpSlice)));
    Pump();
  }
}

bool TTransferControl::WaitQueueEmpty() {
  std::uint16_t free = port_.OutFree();
  auto moved = Clock::now();
  while (free < port_.ComPortOutBufSize()) {
    if (port_.LineLost() || Cut()) return false;
    if (port_.WaitOutputDrained(kPumpSlice)) return true;
    Pump();
    const std::uint16_t now = port_.OutFree();
    if (now > free) moved = Clock::now();
    if (Clock::now() - moved > kQueueStall) return false;
    free = now;
  }
  return !port_.LineLost();
}

bool TTransferControl::WaitLineIdle() {
  if (!port_.Connected()) return false;
  if (port_.QueueFollowsWire()) {
    // A queue seen to empty just now still has its last byte on the wire.
    const bool queued = port_.OutFree() < port_.ComPortOutBufSize();
    if (!WaitQueueEmpty()) return false;
    if (queued) PauseUntil(Clock::now() + std::max<Clock::duration>(kLastByteOut, line_.CharacterTime()));
    PauseUntil(line_.WireFree());
  } else {
    PauseUntil(line_.WireFree());
    if (!WaitQueueEmpty()) return false;
  }
  return !port_.LineLost();
}

bool TTransferControl::WaitDelivered() {
  if (!WaitLineIdle()) return false;
  // An answer after the last send shows it arrived; otherwise it may still be on its way.
  if (TRoundTrip* roundTrip = port_.RoundTrip(); roundTrip != nullptr && unanswered_) {
    PauseUntil(Clock::now() + roundTrip->Estimate());
  }
  return !port_.LineLost();
}

void TTransferControl::DropStaleInput() {
  TakeStaleInput();
  port_.Purge(true, false);
  if (port_.QueueFollowsWire()) return;
  const auto end = Clock::now() + kStaleWindow;
  while (Clock::now() < end && !Cut()) {
    Pause(5);
    TakeStaleInput();
  }
}

void TTransferControl::TakeStaleInput() {
  // Bounded, so a line that never stops talking cannot hold the exchange back.
  for (int round = 0; round < 16; ++round) {
    const int count = port_.Poll();
    if (count <= 0) return;
    Trace(TFrameKind::Dropped, "dropped before the exchange", {port_.ReceiveBuffer(), static_cast<std::size_t>(count)});
  }
}

void TTransferControl::TraceLineLost(const std::string& during) {
  if (lossTraced_ || !port_.LineLost()) return;
  lossTraced_ = true;
  Trace(TFrameKind::LineLost, "line lost" + (during.empty() ? std::string() : " during " + during), {});
}

int TTransferControl::Send(const std::uint8_t* data, int count) {
  if (!port_.Connected() || Cut()) return 1;
  line_.SetCharacterTime(std::chrono::microseconds(port_.CharacterMicroseconds()));
  if (dropInput_) {
    DropStaleInput();
    dropInput_ = false;
  }
  if (!rtsRaised_) {
    port_.SetRTS(true);
    rtsRaised_ = true;
  }
  // Bytes still queued are waited for, never discarded: on a pseudo-terminal
  // (whose queue always reads empty) a purge would throw away bytes the far
  // end has not taken yet.
  const bool wireFollowsQueue = port_.QueueFollowsWire();
  if (!wireFollowsQueue) PauseUntil(line_.LastByteStarts());
  const std::string what = TakeFrameName();
  if (!WaitQueueEmpty()) {
    TraceLineLost(what);
    return 1;
  }
  if (count <= 0) return 0;
  const auto now = Clock::now();
  const int written = port_.WriteBuffer(data, count);
  line_.Written(written, now);
  if (written > 0) unanswered_ = true;
  // Only what the line took is traced as sent.
  Trace(TFrameKind::Sent, what, {data, static_cast<std::size_t>(std::max(written, 0))});
  if (written != count) {
    TraceLineLost(what);
    return 1;
  }
  // Back only when the last byte has started: the exchanges' waits count from there.
  if (!wireFollowsQueue) PauseUntil(line_.LastByteStarts());
  if (WaitQueueEmpty()) return 0;
  TraceLineLost(what);
  return 1;
}

int TTransferControl::AnswerDelay() const {
  if (boardAnswerMs_ > 0) return boardAnswerMs_;
  if (port_.LineAnswerMilliseconds() > 0) return port_.LineAnswerMilliseconds();
  return ReadAnswerDelay(settings_);
}

int TTransferControl::TakeWaiting() {
  const std::size_t limit = port_.ComPortInBufSize();
  const int count = port_.Poll();
  if (count <= 0 || answer_.size() >= limit) return 0;
  const std::uint8_t* got = port_.ReceiveBuffer();
  answer_.insert(answer_.end(), got, got + std::min<std::size_t>(static_cast<std::size_t>(count), limit - answer_.size()));
  return count;
}

bool TTransferControl::WaitFirstByte(Clock::time_point start, Clock::time_point deadline, TRoundTrip& roundTrip) {
  while (!Cut()) {
    if (TakeWaiting() > 0) {
      roundTrip.Sample(std::chrono::duration_cast<TRoundTrip::Duration>(Clock::now() - start));
      return true;
    }
    const auto now = Clock::now();
    if (now >= deadline) return false;
    PauseUntil(std::min(deadline, now + kFirstByteSlice));
  }
  return false;
}

std::span<const std::uint8_t> TTransferControl::Answer() {
  answer_.clear();
  const std::string what = TakeFrameName();
  WaitLineIdle();
  if (rtsRaised_) {
    port_.SetRTS(false);
    rtsRaised_ = false;
  }
  const auto start = Clock::now();
  const auto delay = milliseconds(AnswerDelay());
  auto pause = std::max<Clock::duration>(kAnswerPause, line_.CharacterTime() * 4);
  if (TRoundTrip* roundTrip = port_.RoundTrip(); roundTrip == nullptr) {
    Pause(static_cast<int>(delay.count()));
  } else {
    // The answer crosses the network twice; what a cable would have brought within the delay is still waited for.
    pause = std::max<Clock::duration>(pause, roundTrip->AnswerGap());
    if (WaitFirstByte(start, start + delay + roundTrip->Allowance(), *roundTrip)) {
      PauseUntil(std::max(start + delay, Clock::now() + pause));
    }
  }
  if (Cut()) {
    dropInput_ = true;
    return answer_;
  }
  // The answer is what has come, and what keeps coming without a pause.
  const std::size_t limit = port_.ComPortInBufSize();
  while (!Cut() && answer_.size() < limit && TakeWaiting() > 0) PauseUntil(Clock::now() + pause);
  if (!answer_.empty()) unanswered_ = false;
  dropInput_ = true;
  Trace(TFrameKind::Received, what.empty() ? "answer" : what, answer_);
  TraceLineLost(what.empty() ? "the answer" : what);
  return answer_;
}

void TTransferControl::Trace(TFrameKind kind, std::string what, std::span<const std::uint8_t> bytes) {
  if (!view_.trace) return;
  TFrameTrace frame;
  frame.sent = kind == TFrameKind::Sent;
  frame.kind = kind;
  frame.offset = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began_);
  frame.what = std::move(what);
  frame.bytes = bytes;
  view_.trace(frame);
}

void TTransferControl::Progress(int percent) {
  if (view_.progress) view_.progress(std::clamp(percent, 0, 100));
}

void TTransferControl::ProgressStart() {
  if (view_.progressStart) view_.progressStart();
  Pump();
}

void TTransferControl::ProgressEnd() {
  if (view_.progressEnd) view_.progressEnd();
  Pump();
}

int TTransferControl::SendHook(void* user, const std::uint8_t* data, int count) {
  return static_cast<TTransferControl*>(user)->Send(data, count);
}

const std::uint8_t* TTransferControl::AnswerHook(void* user, int& count) {
  const std::span<const std::uint8_t> answer = static_cast<TTransferControl*>(user)->Answer();
  count = static_cast<int>(answer.size());
  return answer.data();
}

void TTransferControl::ProgressHook(void* user, int percent) { static_cast<TTransferControl*>(user)->Progress(percent); }

}  // namespace banvero
