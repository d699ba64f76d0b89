#include "device/transfer/TransferControl.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/transfer/TransferSettings.h"
#include "device/lines/sComPort.h"

namespace banvero {

namespace {
using Clock = std::chrono::steady_clock;
// Longest single sleep between two runs of the pump.
constexpr int kPumpSlice = 10;
// A queue that does not shrink for this long is stuck (flow control held, device gone).
constexpr auto kQueueStall = std::chrono::milliseconds(2000);
// After the queue is empty the last byte is still being shifted out.
constexpr int kLastByteOut = 10;
}  // namespace

TTransferControl::TTransferControl(TsComPort& port, const TSettingsSource* settings, TTransferView view)
    : port_(port), settings_(settings), view_(std::move(view)) {}

TTransferHooks TTransferControl::Hooks() {
  TTransferHooks hooks;
  hooks.send = &TTransferControl::SendHook;
  hooks.answer = &TTransferControl::AnswerHook;
  hooks.progress = &TTransferControl::ProgressHook;
  hooks.user = this;
  return hooks;
}

void TTransferControl::Pump() {
  if (view_.pump) view_.pump();
}

void TTransferControl::Pause(int milliseconds) {
  const auto end = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  for (;;) {
    const auto now = Clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(kPumpSlice)));
    Pump();
  }
}

bool TTransferControl::WaitQueueEmpty() {
  std::uint16_t free = port_.OutFree();
  auto moved = Clock::now();
  while (free < port_.ComPortOutBufSize()) {
    if (port_.LineLost()) return false;
    if (port_.WaitOutputDrained(kPumpSlice)) return true;
    Pump();
    const std::uint16_t now = port_.OutFree();
    if (now > free) moved = Clock::now();
    if (Clock::now() - moved > kQueueStall) return false;
    free = now;
  }
  return true;
}

int TTransferControl::Send(const std::uint8_t* data, int count) {
  port_.SetRTS(true);
  // Bytes still queued are waited for, never discarded: after this wait the
  // queue is empty, and on a pseudo-terminal (whose queue always reads empty)
  // a purge here would throw away bytes the far end has not taken yet.
  if (!WaitQueueEmpty()) return 1;
  for (int i = 0; i < count; ++i) {
    if (port_.WriteBuffer(data + i, 1) != 1) return 1;
  }
  return 0;
}

std::span<const std::uint8_t> TTransferControl::Answer() {
  WaitQueueEmpty();
  Pause(kLastByteOut);
  port_.SetRTS(false);
  Pause(ReadAnswerDelay(settings_));
  const int count = port_.Poll();
  return {port_.ReceiveBuffer(), static_cast<std::size_t>(std::max(count, 0))};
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
