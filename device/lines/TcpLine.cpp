#include "device/lines/TcpLine.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "device/lines/TcpConnect.h"
#include "device/lines/TelnetStream.h"

namespace banvero {

namespace {

using Clock = std::chrono::steady_clock;

// A telnet server greets with negotiation at once; this long is enough to see it.
constexpr int kGreetingMilliseconds = 150;

// True when the server opens with telnet negotiation (it speaks RFC 2217, not raw bytes).
bool GreetsWithTelnet(int fd) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kGreetingMilliseconds);
  std::uint8_t start[2] = {};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    const ssize_t got = ::recv(fd, start, sizeof start, MSG_PEEK | MSG_DONTWAIT);
    if (got <= 0) return false;
    if (start[0] != 0xFF) return false;
    if (got == 2) return StartsTelnetNegotiation(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

bool ParseTcpUrl(const std::string& url, std::string& host, std::string& port) {
  return ParseServerUrl(url, "tcp://", host, port);
}

std::unique_ptr<TTcpLine> TTcpLine::Open(const std::string& url, int connectMilliseconds, TPortError& error) {
  const int fd = ConnectServer(url, "tcp://", connectMilliseconds, error);
  if (fd < 0) return nullptr;
  // Raw bytes to a telnet port would reach the board as garbage and the
  // server's negotiation would be read as answers: refuse before sending anything.
  if (GreetsWithTelnet(fd)) {
    ::close(fd);
    const std::string rfc = "rfc2217://" + url.substr(6);
    error = MakePortError(TPortErrorKind::WrongProtocol, url,
                          url + ": the server speaks telnet (RFC 2217), not raw TCP; use " + rfc);
    return nullptr;
  }
  return std::unique_ptr<TTcpLine>(new TTcpLine(fd));
}

TTcpLine::~TTcpLine() {
  // close() keeps sending what is queued; a graceful shutdown tells the server we are done.
  ::shutdown(fd_, SHUT_WR);
  ::close(fd_);
}

TPortError TTcpLine::Configure(const TLineSettings& settings) {
  characterMicroseconds_ = CharacterMicroseconds(settings);
  return {};
}

void TTcpLine::Purge(bool input, bool) {
  // What the kernel has queued for sending cannot be recalled; received bytes can be dropped.
  if (!input) return;
  // Bounded, so a server that keeps sending cannot hold the purge forever.
  std::uint8_t scrap[512];
  for (int i = 0; i < 128 && Read(scrap, sizeof scrap) > 0; ++i) {
  }
}

long TTcpLine::Write(const std::uint8_t* data, std::size_t size) {
  if (lost_) return -1;
  const ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent >= 0) return sent;
  if (errno == EAGAIN || errno == EINTR) return 0;
  lost_ = true;
  return -1;
}

long TTcpLine::Read(std::uint8_t* data, std::size_t size) {
  if (lost_) return -1;
  const ssize_t got = ::recv(fd_, data, size, MSG_DONTWAIT);
  if (got > 0) return got;
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  lost_ = true;  // 0: the server closed the connection
  return -1;
}

long TTcpLine::OutputQueue() {
  // Bytes not yet sent, without those only waiting for their acknowledgement:
  // counting those would make every single-byte send wait a round trip.
  int queued = 0;
  if (lost_ || ::ioctl(fd_, SIOCOUTQNSD, &queued) != 0) return 0;
  return queued;
}

bool TTcpLine::WaitWritable(int milliseconds) {
  if (lost_) return false;
  pollfd p{fd_, POLLOUT, 0};
  if (::poll(&p, 1, std::max(0, milliseconds)) <= 0) return false;
  if ((p.revents & (POLLERR | POLLNVAL)) != 0) {
    lost_ = true;
    return false;
  }
  return (p.revents & POLLOUT) != 0;
}

bool TTcpLine::WaitDrained(int milliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  for (;;) {
    if (OutputQueue() <= 0) return true;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(1), deadline - now));
  }
}

}  // namespace banvero
