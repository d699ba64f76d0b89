#include "device/lines/Win32Line.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "device/lines/DeviceLine.h"
#include "device/lines/OutputDrain.h"

namespace banvero {

namespace {

// A driver may round the rate a little; beyond this the board would not understand us.
constexpr double kRateTolerance = 0.02;
// A UART's transmit FIFO: a write no longer than this may leave the driver's queue at once.
constexpr std::size_t kUartFifo = 16;
// A write gives up after the line time of its bytes plus this much (a stalled handshake).
constexpr DWORD kWriteSlackMilliseconds = 1000;

HANDLE H(void* handle) { return static_cast<HANDLE>(handle); }

std::string SystemText(DWORD code) {
  char text[256] = {};
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "system error " + std::to_string(code) : message;
}

TPortError PortErrorFromSystem(DWORD code, const std::string& device) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return MakePortError(TPortErrorKind::Missing, device, device + ": no such serial port");
    // A port another program holds refuses access; sharing violations come from some drivers.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return MakePortError(TPortErrorKind::Busy, device, device + ": the port is in use by another program");
    default:
      return MakePortError(TPortErrorKind::Other, device, device + ": " + SystemText(code));
  }
}

BYTE ParityOf(TComPortParity parity) {
  switch (parity) {
    case ptNone: return NOPARITY;
    case ptOdd: return ODDPARITY;
    case ptEven: return EVENPARITY;
    case ptMark: return MARKPARITY;
    case ptSpace: return SPACEPARITY;
  }
  return NOPARITY;
}

BYTE StopBitsOf(TComPortStopBits bits) {
  switch (bits) {
    case sb1Bits: return ONESTOPBIT;
    case sb1HalfBits: return ONE5STOPBITS;
    case sb2Bits: return TWOSTOPBITS;
  }
  return ONESTOPBIT;
}

void ApplyFormat(DCB& dcb, const TLineSettings& settings) {
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = static_cast<DWORD>(settings.bitsPerSecond);
  dcb.fBinary = TRUE;
  dcb.ByteSize = static_cast<BYTE>(5 + static_cast<int>(settings.dataBits));
  dcb.Parity = ParityOf(settings.parity);
  dcb.fParity = settings.parity == ptNone ? FALSE : TRUE;
  dcb.StopBits = StopBitsOf(settings.stopBits);
  const bool hardware = settings.hwHandshaking == hhRTSCTS;
  dcb.fOutxCtsFlow = hardware ? TRUE : FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  // Without hardware handshaking RTS belongs to SetRTS alone; it rests low.
  dcb.fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
  dcb.fDtrControl = settings.dtrOn ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  const bool software = settings.swHandshaking == shXonXoff;
  dcb.fOutX = software ? TRUE : FALSE;
  dcb.fInX = software ? TRUE : FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  const int buffer = std::max(settings.inBufSize, 64);
  dcb.XonLim = static_cast<WORD>(std::min(buffer / 4, 0xFFFF));
  dcb.XoffLim = static_cast<WORD>(std::min(buffer / 4, 0xFFFF));
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  // A line error must not stop every later read and write until it is cleared.
  dcb.fAbortOnError = FALSE;
}

}  // namespace

std::unique_ptr<TWin32Line> TWin32Line::Open(const std::string& device, TPortError& error) {
  const HANDLE handle = ::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = PortErrorFromSystem(::GetLastError(), device);
    return nullptr;
  }
  DCB probe{};
  probe.DCBlength = sizeof probe;
  if (!::GetCommState(handle, &probe)) {
    ::CloseHandle(handle);
    error = MakePortError(TPortErrorKind::NotSerial, device, device + ": not a serial device");
    return nullptr;
  }
  error = {};
  return std::unique_ptr<TWin32Line>(new TWin32Line(handle, device));
}

TWin32Line::~TWin32Line() {
  DrainBeforeClose();
  ::CloseHandle(H(handle_));
}

TPortError TWin32Line::Configure(const TLineSettings& settings) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(H(handle_), &dcb)) return PortErrorFromSystem(::GetLastError(), device_);
  ApplyFormat(dcb, settings);
  const int rate = settings.bitsPerSecond;
  const std::string refused = device_ + ": the device does not take " + std::to_string(rate) + " bit/s";
  if (!::SetCommState(H(handle_), &dcb)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_INVALID_PARAMETER) return MakePortError(TPortErrorKind::RateRefused, device_, refused);
    return PortErrorFromSystem(code, device_);
  }
  DCB set{};
  set.DCBlength = sizeof set;
  if (::GetCommState(H(handle_), &set) && set.BaudRate != 0 &&
      std::abs(static_cast<long>(set.BaudRate) - rate) > rate * kRateTolerance) {
    return MakePortError(TPortErrorKind::RateRefused, device_,
                         refused + " (it set " + std::to_string(set.BaudRate) + " bit/s)");
  }
  characterMicroseconds_ = CharacterMicroseconds(settings);
  // Reads return at once with what has arrived; writes end after their line time or a stall.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = static_cast<DWORD>(characterMicroseconds_ / 1000 + 1);
  timeouts.WriteTotalTimeoutConstant = kWriteSlackMilliseconds;
  if (!::SetCommTimeouts(H(handle_), &timeouts)) return PortErrorFromSystem(::GetLastError(), device_);
  return {};
}

long TWin32Line::DriverOutputQueue() {
  DWORD errors = 0;
  COMSTAT status{};
  if (!::ClearCommError(H(handle_), &errors, &status)) return -1;
  return static_cast<long>(status.cbOutQue);
}

void TWin32Line::LearnQueue(std::size_t written) {
  const long queued = DriverOutputQueue();
  if (queued > 0) {
    queueSeen_ = true;
  } else if (queued == 0 && written > kUartFifo) {
    queueBlind_ = true;
  }
}

void TWin32Line::Purge(bool input, bool output) {
  // Output is discarded only while the driver reports bytes waiting: a driver
  // that always reports none may hand the purge on to a far end that has not
  // yet taken bytes an earlier program sent.
  const bool dropOutput = output && OutputQueue() > 0;
  DWORD flags = 0;
  if (input) flags |= PURGE_RXCLEAR;
  if (dropOutput) flags |= PURGE_TXCLEAR;
  if (flags != 0) ::PurgeComm(H(handle_), flags);
}

bool TWin32Line::SetRTS(bool on) {
  // Some drivers (and emulations) have no modem lines; the caller decides what a refusal means.
  return ::EscapeCommFunction(H(handle_), on ? SETRTS : CLRRTS) != 0;
}

long TWin32Line::Write(const std::uint8_t* data, std::size_t size) {
  if (lost_) return -1;
  if (size == 0) return 0;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 16));
  DWORD written = 0;
  if (!::WriteFile(H(handle_), data, chunk, &written, nullptr)) {
    lost_ = true;
    return -1;
  }
  // A write that timed out returns what went; zero means the line is held (handshake).
  if (written > 0) LearnQueue(written);
  return static_cast<long>(written);
}

long TWin32Line::Read(std::uint8_t* data, std::size_t size) {
  if (lost_) return -1;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 16));
  DWORD got = 0;
  if (!::ReadFile(H(handle_), data, chunk, &got, nullptr)) {
    lost_ = true;  // the device went away
    return -1;
  }
  return static_cast<long>(got);
}

long TWin32Line::OutputQueue() {
  if (lost_) return 0;
  return std::max(0L, DriverOutputQueue());
}

bool TWin32Line::WaitWritable(int milliseconds) {
  // Writes block for at most their own line time, so one may always be tried;
  // a full driver queue is waited out here all the same.
  if (lost_) return false;
  if (OutputQueue() > 0) WaitDrained(milliseconds);
  return !lost_;
}

bool TWin32Line::WaitDrained(int milliseconds) {
  return WaitOutputDrained([this] { return OutputQueue(); }, characterMicroseconds_, milliseconds);
}

void TWin32Line::DrainBeforeClose() {
  DrainOutputBeforeClose([this] { return OutputQueue(); }, characterMicroseconds_);
}

std::unique_ptr<TSerialLine> OpenDeviceLine(const std::string& device, TPortError& error) {
  return TWin32Line::Open(device, error);
}

}  // namespace banvero
