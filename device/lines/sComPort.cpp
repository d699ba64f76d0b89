/*
 * Drives one serial line from opening to closing. Open turns the current name into a device, takes
 * the line lock, opens the device, then configures it, retrying a line in use until a deadline.
 * While it is open, each line setter writes the whole set of settings again through Reapply and
 * ApplySettings. WriteBuffer and Poll move the bytes, both limited by buffer sizes kept here. A
 * non-null line_ is what counts as open throughout, and lock_ can outlive it.
 */
#include "device/lines/sComPort.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/lines/DeviceLine.h"
#include "device/lines/LineKey.h"
#include "device/lines/PortList.h"
#include "device/lines/Rfc2217Line.h"
#include "device/lines/TcpLine.h"

namespace banvero {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kConnectMilliseconds = 3000;
// How long one wait inside WriteBuffer may last before it looks at the clock again.
constexpr int kWriteWaitSlice = 10;
// How often a line in use is looked at again.
constexpr int kLineWaitSlice = 100;
}  // namespace

// receive_ takes its size from inBufSize_, so inBufSize_ must stay declared before it in the
// class.
TsComPort::TsComPort() : receive_(inBufSize_) {}

TsComPort::~TsComPort() { Close(); }

void TsComPort::SetComPort(TComPortNumber port) {
  if (!Connected()) comPort_ = port;
}

void TsComPort::SetPortName(const std::string& name) {
  if (!Connected()) portName_ = name;
}

// The result is dropped here, so a setter whose value the device refuses shows it only through
// LastError(). The new value stays stored either way. A successful change purges both queues.
void TsComPort::Reapply() {
  if (Connected()) ApplySettings();
}

void TsComPort::SetComPortSpeed(TComPortBaudRate speed) {
  speed_ = speed;
  Reapply();
}

void TsComPort::SetComPortDataBits(TComPortDataBits bits) {
  dataBits_ = bits;
  Reapply();
}

void TsComPort::SetComPortStopBits(TComPortStopBits bits) {
  stopBits_ = bits;
  Reapply();
}

void TsComPort::SetComPortParity(TComPortParity parity) {
  parity_ = parity;
  Reapply();
}

void TsComPort::SetComPortHwHandshaking(TComPortHwHandshaking handshaking) {
  hw_ = handshaking;
  Reapply();
}

void TsComPort::SetComPortSwHandshaking(TComPortSwHandshaking handshaking) {
  sw_ = handshaking;
  Reapply();
}

// Ignored while open, because the open line was configured with the old size. The old contents are
// cleared and the last count returns to 0.
void TsComPort::SetComPortInBufSize(std::uint16_t size) {
  if (Connected()) return;
  inBufSize_ = size;
  receive_.assign(size, 0);
  lastCount_ = 0;
}

TLineSettings TsComPort::LineSettings() const {
  TLineSettings settings;
  settings.bitsPerSecond = BaudRateValue(speed_);
  settings.dataBits = dataBits_;
  settings.stopBits = stopBits_;
  settings.parity = parity_;
  settings.hwHandshaking = hw_;
  settings.swHandshaking = sw_;
  settings.dtrOn = dtrOnOpen_;
  settings.inBufSize = inBufSize_;
  return settings;
}

// Port numbers count from 0, so value 2 gives "COM3".
std::string TsComPort::CurrentName() const {
  return portName_.empty() ? "COM" + std::to_string(static_cast<int>(comPort_) + 1) : portName_;
}

std::string TsComPort::DevicePath() const {
  TPortError ignored;
  return ResolvePortName(CurrentName(), portSettings_, PresentPorts(), ignored);
}

// An installed opener wins over every name; otherwise the URL forms are tried first and anything
// else is taken as a local device.
std::unique_ptr<TSerialLine> TsComPort::OpenDevice(const std::string& device, TPortError& error) const {
  if (opener_) return opener_(error);
  if (IsTcpUrl(device)) return TTcpLine::Open(device, kConnectMilliseconds, error);
  if (IsRfc2217Url(device)) return TRfc2217Line::Open(device, kConnectMilliseconds, error);
  return OpenDeviceLine(device, error);
}

// A lock already held, such as one left by CloseKeepingLock, counts as taken, and so does having
// no lock folder. False comes back only when TryTake gives neither a lock nor a failure text;
// holder may then still be empty.
bool TsComPort::TakeLineLock(const std::string& key, std::string& holder) {
  if (lock_ || sharing_.lockFolder.empty()) return true;
  std::string failure;
  lock_ = TLineLock::TryTake(sharing_.lockFolder, key, sharing_.self, holder, failure);
  // A lock file that cannot be had keeps no one waiting: the device's own lock still guards the port.
  return lock_ != nullptr || !failure.empty();
}

// The deadline is checked before the sleep, so a wait can end up to one slice late. With a wait of
// 0 the first check already fails and a busy line is reported at once. The waiting callback can
// end the wait early by returning false.
bool TsComPort::KeepWaiting(Clock::time_point deadline, const std::string& device, const std::string& holder) const {
  if (Clock::now() >= deadline) return false;
  if (sharing_.waiting && !sharing_.waiting(device, holder)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(kLineWaitSlice));
  return true;
}

// An error that carries no failure is replaced by a plain "cannot open", so LastError() is never
// blank after a failed Open.
bool TsComPort::Failed(const TPortError& error) {
  lastError_ = error.Failed() ? error : MakePortError(TPortErrorKind::Other, CurrentName(), CurrentName() + ": cannot open");
  return false;
}

bool TsComPort::Open() {
  if (Connected()) return true;
  TPortError error;
  // With an opener the name is not resolved; it serves only for the lock key and the messages.
  const TPortEntry entry =
      opener_ ? TPortEntry{CurrentName(), 0} : ResolvePortEntry(CurrentName(), portSettings_, PresentPorts(), error);
  const std::string& device = entry.device;
  if (device.empty()) return Failed(error);
  lineAnswerMs_ = entry.answerMs;
  // Found once: a host name is not looked up again on every round of a wait.
  const std::string key = sharing_.lockFolder.empty() ? std::string() : CanonicalLineKey(device);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, sharing_.waitMilliseconds));
  std::unique_ptr<TSerialLine> line;
  // Two things can be busy, the lock and the device itself, and both share one deadline. While the
  // device is busy the lock stays held, so the next round passes TakeLineLock at once.
  for (;;) {
    std::string holder;
    if (!TakeLineLock(key, holder)) {
      if (KeepWaiting(deadline, device, holder)) continue;
      lastError_ = MakePortError(TPortErrorKind::Busy, device,
                                 device + ": the port is in use by " + (holder.empty() ? "another program" : holder));
      return false;
    }
    // Clears the Busy of the previous round, so that the error tested below belongs to this
    // attempt.
    error = {};
    line = OpenDevice(device, error);
    if (line == nullptr && error.kind == TPortErrorKind::Busy && KeepWaiting(deadline, device, "")) continue;
    break;
  }
  if (line == nullptr) {
    // Gives the lock back, since no line was opened that it could protect.
    lock_.reset();
    return Failed(error);
  }
  line_ = std::move(line);
  lastError_ = {};
  // Each newly opened line gets a fresh chance to accept RTS.
  rtsRefused_ = false;
  if (!ApplySettings()) {
    // Close leaves lastError_ alone, so the reason set by ApplySettings survives for the caller.
    Close();
    return false;
  }
  return true;
}

// The line goes before the lock, so whoever gets the lock next does not find the device still held
// here.
void TsComPort::Close() {
  line_.reset();
  lock_.reset();
}

// Succeeds without doing anything while closed. The purge comes only after the device accepted the
// settings, and drops bytes received or queued under the old ones.
bool TsComPort::ApplySettings() {
  if (!Connected()) return true;
  const TPortError error = line_->Configure(LineSettings());
  if (error.Failed()) {
    lastError_ = error;
    return false;
  }
  line_->Purge(true, true);
  return true;
}

void TsComPort::Purge(bool input, bool output) {
  if (Connected()) line_->Purge(input, output);
}

// A closed port reports its whole buffer as free. With a buffer of 4096 and 5000 bytes queued the
// answer is 0, where a plain subtraction cast to 16 bits would give 64632.
std::uint16_t TsComPort::OutFree() {
  if (!Connected()) return outBufSize_;
  const long queued = line_->OutputQueue();
  // A driver queue larger than ours counts as full, never as a wrapped-around free count.
  return queued >= outBufSize_ ? 0 : static_cast<std::uint16_t>(outBufSize_ - queued);
}

// Returns the bytes the line accepted, which may be fewer than length. Rounds that move bytes skip
// the clock, so the time-out ends the call only at a round that wrote nothing.
int TsComPort::WriteBuffer(const void* data, int length) {
  if (!Connected() || data == nullptr || length <= 0) return 0;
  const auto start = Clock::now();
  const auto* next = static_cast<const std::uint8_t*>(data);
  int total = 0;
  while (length > 0) {
    const std::uint16_t free = OutFree();
    if (free > 0) {
      const long written = line_->Write(next, static_cast<std::size_t>(std::min<int>(length, free)));
      if (written > 0) {
        next += written;
        total += static_cast<int>(written);
        length -= static_cast<int>(written);
        continue;
      }
      if (written < 0) break;  // the line is gone; waiting cannot help
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (elapsed > outputTimeout_) break;
    // The wait never runs far past the time-out: with 4000 allowed and 3995 elapsed the slice is
    // 6. The added 1 keeps it above zero when elapsed equals the limit.
    const int slice = static_cast<int>(std::min<long long>(kWriteWaitSlice, outputTimeout_ - elapsed + 1));
    // No free room means our own limit is reached, so the queue must drain; otherwise the line
    // itself took nothing and must become writable.
    if (free == 0) {
      line_->WaitDrained(slice);
    } else {
      line_->WaitWritable(slice);
    }
  }
  return total;
}

void TsComPort::SetRTS(bool on) {
  if (!Connected() || rtsRefused_) return;
  if (!line_->SetRTS(on)) rtsRefused_ = true;
}

// The namespace is spelled out because the member of the same name hides the free function.
long TsComPort::CharacterMicroseconds() const { return banvero::CharacterMicroseconds(LineSettings()); }

bool TsComPort::WaitOutputDrained(int milliseconds) {
  return !Connected() || line_->WaitDrained(milliseconds);
}

// Reads until the line has nothing more or the buffer is full; what does not fit waits for the
// next call. Each call on an open port overwrites the buffer from its start, so the handler must
// copy what it wants to keep. The polling delay is slept even when nothing came.
int TsComPort::Poll() {
  if (!Connected()) return 0;
  lastCount_ = 0;
  const std::size_t room = receive_.size();
  while (static_cast<std::size_t>(lastCount_) < room) {
    const long got = line_->Read(receive_.data() + lastCount_, room - static_cast<std::size_t>(lastCount_));
    if (got <= 0) break;
    lastCount_ += static_cast<int>(got);
  }
  if (lastCount_ > 0 && OnReceiveData) OnReceiveData(receive_.data(), lastCount_);
  if (pollingDelay_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pollingDelay_));
  return lastCount_;
}

}  // namespace banvero
