#include "device/lines/TermiosLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "device/lines/DeviceLine.h"
#include "device/lines/OutputDrain.h"
#include "device/lines/TermiosSpeed.h"

namespace banvero {

namespace {

// A driver may round the rate a little; beyond this the board would not understand us.
constexpr double kRateTolerance = 0.02;

tcflag_t DataBitsFlag(TComPortDataBits bits) {
  switch (bits) {
    case db5Bits: return CS5;
    case db6Bits: return CS6;
    case db7Bits: return CS7;
    case db8Bits: break;
  }
  return CS8;
}

void ApplyFormat(termios& t, const TLineSettings& settings) {
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | DataBitsFlag(settings.dataBits);
  switch (settings.parity) {
    case ptNone: break;
    case ptOdd: t.c_cflag |= PARENB | PARODD; break;
    case ptEven: t.c_cflag |= PARENB; break;
    case ptMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case ptSpace: t.c_cflag |= PARENB | CMSPAR; break;
  }
  // Linux has no 1.5 stop bits; the UART sends 1.5 for 5 data bits when asked for 2.
  if (settings.stopBits != sb1Bits) t.c_cflag |= CSTOPB;
  if (settings.hwHandshaking == hhRTSCTS) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (settings.swHandshaking == shXonXoff) t.c_iflag |= IXON | IXOFF;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  // With O_NONBLOCK this makes an empty read fail with EAGAIN, so 0 means hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// Unix98 pseudo-terminal slaves (/dev/pts/N) and the legacy BSD ones (/dev/ttyp*).
bool IsPseudoTerminal(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned int majorNumber = major(info.st_rdev);
  return (majorNumber >= 136 && majorNumber <= 143) || majorNumber == 3;
}

}  // namespace

std::unique_ptr<TTermiosLine> TTermiosLine::Open(const std::string& device, TPortError& error) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = PortErrorFromErrno(errno, device);
    return nullptr;
  }
  termios probe{};
  if (::tcgetattr(fd, &probe) != 0) {
    ::close(fd);
    error = MakePortError(TPortErrorKind::NotSerial, device, device + ": not a serial device");
    return nullptr;
  }
  // The advisory lock also holds against root, whom TIOCEXCL does not stop.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lockError = errno;
    ::close(fd);
    error = PortErrorFromErrno(lockError == EWOULDBLOCK ? EBUSY : lockError, device);
    return nullptr;
  }
  ::ioctl(fd, TIOCEXCL);
  error = {};
  auto line = std::unique_ptr<TTermiosLine>(new TTermiosLine(fd, device));
  line->pseudoTerminal_ = IsPseudoTerminal(fd);
  return line;
}

TTermiosLine::~TTermiosLine() {
  DrainBeforeClose();
  // The exclusive flag outlives our descriptor when someone else keeps the terminal open.
  ::ioctl(fd_, TIOCNXCL);
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
}

TPortError TTermiosLine::Configure(const TLineSettings& settings) {
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return PortErrorFromErrno(errno, device_);
  ApplyFormat(t, settings);
  ::cfsetspeed(&t, B9600);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return PortErrorFromErrno(errno, device_);
  const int rate = settings.bitsPerSecond;
  const std::string refused = device_ + ": the device does not take " + std::to_string(rate) + " bit/s";
  if (SetLineRate(fd_, rate) != 0) return MakePortError(TPortErrorKind::RateRefused, device_, refused);
  const int actual = ReadLineRate(fd_);
  if (actual > 0 && std::abs(actual - rate) > rate * kRateTolerance) {
    return MakePortError(TPortErrorKind::RateRefused, device_,
                         refused + " (it set " + std::to_string(actual) + " bit/s)");
  }
  characterMicroseconds_ = CharacterMicroseconds(settings);
  SetModemLine(TIOCM_DTR, settings.dtrOn);
  // Without hardware handshaking RTS belongs to SetRTS alone; it rests low.
  if (settings.hwHandshaking == hhNone) SetModemLine(TIOCM_RTS, false);
  return {};
}

void TTermiosLine::Purge(bool input, bool output) {
  // Output is discarded only while the driver reports bytes waiting. A
  // pseudo-terminal always reports none, and flushing it would reach into the
  // far end's unread input: bytes an earlier program already sent.
  const bool dropOutput = output && OutputQueue() > 0;
  if (input && dropOutput) {
    ::tcflush(fd_, TCIOFLUSH);
  } else if (input) {
    ::tcflush(fd_, TCIFLUSH);
  } else if (dropOutput) {
    ::tcflush(fd_, TCOFLUSH);
  }
}

bool TTermiosLine::SetModemLine(int line, bool on) {
  // Pseudo-terminals and some adapters have no modem lines; the caller decides what that means.
  return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

bool TTermiosLine::SetRTS(bool on) { return SetModemLine(TIOCM_RTS, on); }

long TTermiosLine::Write(const std::uint8_t* data, std::size_t size) {
  if (lost_) return -1;
  const ssize_t written = ::write(fd_, data, size);
  if (written >= 0) return written;
  if (errno == EAGAIN || errno == EINTR) return 0;
  lost_ = true;
  return -1;
}

long TTermiosLine::Read(std::uint8_t* data, std::size_t size) {
  if (lost_) return -1;
  const ssize_t got = ::read(fd_, data, size);
  if (got > 0) return got;
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  lost_ = true;  // 0 is a hang-up, EIO a vanished device
  return -1;
}

long TTermiosLine::OutputQueue() {
  int queued = 0;
  if (lost_ || ::ioctl(fd_, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

bool TTermiosLine::WaitWritable(int milliseconds) {
  if (lost_) return false;
  pollfd p{fd_, POLLOUT, 0};
  if (::poll(&p, 1, std::max(0, milliseconds)) <= 0) return false;
  if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    lost_ = true;
    return false;
  }
  return (p.revents & POLLOUT) != 0;
}

bool TTermiosLine::WaitDrained(int milliseconds) {
  return WaitOutputDrained([this] { return OutputQueue(); }, characterMicroseconds_, milliseconds);
}

void TTermiosLine::DrainBeforeClose() {
  DrainOutputBeforeClose([this] { return OutputQueue(); }, characterMicroseconds_);
}

std::unique_ptr<TSerialLine> OpenDeviceLine(const std::string& device, TPortError& error) {
  return TTermiosLine::Open(device, error);
}

}  // namespace banvero
