#pragma once
// TsComPort: one serial port for the board protocols. Open and close, line
// settings as properties (applied at once while open), a write with a time-out
// counted from the start of the call, a polling read into its own buffer, the
// free room of the output queue, purging and manual RTS (the transmit enable
// of RS-485 converters). No thread: every call returns within a bounded time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/lines/ComPortTypes.h"
#include "device/lines/LineLock.h"
#include "device/lines/LineSharing.h"
#include "device/lines/PortError.h"
#include "device/lines/SerialLine.h"

namespace banvero {

class TSettingsSource;

using TComPortReceiveDataEvent = std::function<void(const std::uint8_t* data, int size)>;
// Makes the line that Open uses instead of opening a port by name.
using TLineOpener = std::function<std::unique_ptr<TSerialLine>(TPortError& error)>;

class TsComPort {
 public:
  TsComPort();
  ~TsComPort();
  TsComPort(const TsComPort&) = delete;
  TsComPort& operator=(const TsComPort&) = delete;

  // Which port: the number, or a name (device path, "COMn", "tcp://host:port",
  // "rfc2217://host:port")
  // that takes precedence when not empty. Both are ignored while open.
  TComPortNumber ComPort() const { return comPort_; }
  void SetComPort(TComPortNumber port);
  const std::string& PortName() const { return portName_; }
  void SetPortName(const std::string& name);
  // The settings whose section "Ports" maps COM numbers; may be null.
  void SetPortSettings(const TSettingsSource* settings) { portSettings_ = settings; }
  void SetLineOpener(TLineOpener opener) { opener_ = std::move(opener); }
  // Line locks and the wait for a line in use; without it a busy line fails at once.
  void SetLineSharing(TLineSharing sharing) { sharing_ = std::move(sharing); }

  TComPortBaudRate ComPortSpeed() const { return speed_; }
  void SetComPortSpeed(TComPortBaudRate speed);
  TComPortDataBits ComPortDataBits() const { return dataBits_; }
  void SetComPortDataBits(TComPortDataBits bits);
  TComPortStopBits ComPortStopBits() const { return stopBits_; }
  void SetComPortStopBits(TComPortStopBits bits);
  TComPortParity ComPortParity() const { return parity_; }
  void SetComPortParity(TComPortParity parity);
  TComPortHwHandshaking ComPortHwHandshaking() const { return hw_; }
  void SetComPortHwHandshaking(TComPortHwHandshaking handshaking);
  TComPortSwHandshaking ComPortSwHandshaking() const { return sw_; }
  void SetComPortSwHandshaking(TComPortSwHandshaking handshaking);
  std::uint16_t ComPortInBufSize() const { return inBufSize_; }
  void SetComPortInBufSize(std::uint16_t size);
  std::uint16_t ComPortOutBufSize() const { return outBufSize_; }
  void SetComPortOutBufSize(std::uint16_t size) { outBufSize_ = size; }
  std::uint16_t ComPortPollingDelay() const { return pollingDelay_; }
  void SetComPortPollingDelay(std::uint16_t milliseconds) { pollingDelay_ = milliseconds; }
  bool EnableDTROnOpen() const { return dtrOnOpen_; }
  void SetEnableDTROnOpen(bool on) { dtrOnOpen_ = on; }
  std::uint16_t OutputTimeout() const { return outputTimeout_; }
  void SetOutputTimeout(std::uint16_t milliseconds) { outputTimeout_ = milliseconds; }

  TComPortReceiveDataEvent OnReceiveData;

  // True when open afterwards; on failure LastError() tells why. A line in
  // use (its lock held, or the device busy) is waited for as SetLineSharing says.
  bool Open();
  // Closes the line and gives its lock back.
  void Close();
  // Closes the line but keeps its lock, for an Open straight after.
  void CloseKeepingLock() { line_.reset(); }
  bool Connected() const { return line_ != nullptr; }
  // Writes the line settings and purges both queues; false when the device refused them.
  bool ApplySettings();
  void Purge(bool input, bool output);
  std::uint16_t OutFree();
  int WriteBuffer(const void* data, int length);
  // Asks the line for RTS until it refuses once; then stops asking until the next Open.
  void SetRTS(bool on);
  // True when the open line's output queue follows the wire (see TSerialLine).
  bool QueueFollowsWire() const { return line_ == nullptr || line_->QueueFollowsWire(); }
  // The time one character takes at the current settings.
  long CharacterMicroseconds() const;
  int Poll();
  const std::uint8_t* ReceiveBuffer() const { return receive_.data(); }
  int LastCount() const { return lastCount_; }

  // The failure of the last Open or ApplySettings.
  const TPortError& LastError() const { return lastError_; }
  // What Open opens for the current name or number (empty when nothing maps).
  std::string DevicePath() const;
  // Waits up to the time given for the output queue to empty.
  bool WaitOutputDrained(int milliseconds);
  // The answer wait the line's "Ports" entry asks for ("answer=MS"); 0 when it asks none.
  int LineAnswerMilliseconds() const { return lineAnswerMs_; }
  // The open line's measured round trip; null for a serial cable (or when closed).
  TRoundTrip* RoundTrip() { return line_ == nullptr ? nullptr : line_->RoundTrip(); }
  // True once the open line has failed for good (device gone, peer closed).
  bool LineLost() const { return line_ != nullptr && line_->Lost(); }
  TLineSettings LineSettings() const;

 private:
  void Reapply();
  std::unique_ptr<TSerialLine> OpenDevice(const std::string& device, TPortError& error) const;
  // Takes the lock of the line with `key` (or finds it held); false when it is held by another.
  bool TakeLineLock(const std::string& key, std::string& holder);
  // Keeps `error` (or a plain "cannot open") as the last error; false.
  bool Failed(const TPortError& error);
  // Sleeps a moment and says whether to try again.
  bool KeepWaiting(std::chrono::steady_clock::time_point deadline, const std::string& device,
                   const std::string& holder) const;
  std::string CurrentName() const;

  TComPortNumber comPort_ = pnCOM1;
  std::string portName_;
  const TSettingsSource* portSettings_ = nullptr;
  TLineOpener opener_;
  TLineSharing sharing_;
  std::unique_ptr<TLineLock> lock_;
  TComPortBaudRate speed_ = br9600;
  TComPortDataBits dataBits_ = db8Bits;
  TComPortStopBits stopBits_ = sb1Bits;
  TComPortParity parity_ = ptNone;
  TComPortHwHandshaking hw_ = hhNone;
  TComPortSwHandshaking sw_ = shNone;
  std::uint16_t inBufSize_ = 4096;
  std::uint16_t outBufSize_ = 4096;
  std::uint16_t pollingDelay_ = 50;
  bool dtrOnOpen_ = false;
  std::uint16_t outputTimeout_ = 4000;

  std::unique_ptr<TSerialLine> line_;
  std::vector<std::uint8_t> receive_;
  int lastCount_ = 0;
  int lineAnswerMs_ = 0;
  TPortError lastError_;
  bool rtsRefused_ = false;
};

}  // namespace banvero
