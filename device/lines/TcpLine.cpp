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

namespace banvero {

namespace {

using Clock = std::chrono::steady_clock;

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Connects without blocking longer than the time given; returns the socket or -1.
int ConnectWithin(const addrinfo& address, int milliseconds, int& error) {
  const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
    error = errno;
    ::close(fd);
    return -1;
  }
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, milliseconds) <= 0) {
    error = ETIMEDOUT;
    ::close(fd);
    return -1;
  }
  int result = 0;
  socklen_t length = sizeof result;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length);
  if (result != 0) {
    error = result;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool ParseTcpUrl(const std::string& url, std::string& host, std::string& port) {
  if (!IsTcpUrl(url)) return false;
  const std::string rest = url.substr(6);
  std::size_t colon;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return false;
    host = rest.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = rest.rfind(':');
    if (colon == std::string::npos) return false;
    host = rest.substr(0, colon);
  }
  port = rest.substr(colon + 1);
  if (host.empty() || !AllDigits(port)) return false;
  const long number = std::stol(port);
  return number > 0 && number <= 65535;
}

std::unique_ptr<TTcpLine> TTcpLine::Open(const std::string& url, int connectMilliseconds, TPortError& error) {
  std::string host, port;
  if (!ParseTcpUrl(url, host, port)) {
    error = MakePortError(TPortErrorKind::BadName, url, url + ": expected tcp://host:port");
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int lookup = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); lookup != 0) {
    error = MakePortError(TPortErrorKind::Unreachable, url, url + ": " + ::gai_strerror(lookup));
    return nullptr;
  }
  int fd = -1;
  int lastError = ECONNREFUSED;
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) fd = ConnectWithin(*a, connectMilliseconds, lastError);
  ::freeaddrinfo(found);
  if (fd < 0) {
    error = MakePortError(TPortErrorKind::Unreachable, url, url + ": " + std::strerror(lastError));
    return nullptr;
  }
  // Bytes go out one at a time and each should leave at once.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  error = {};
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
