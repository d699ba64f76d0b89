#include "device/lines/TcpConnect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace banvero {

namespace {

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

bool ParseServerUrl(const std::string& url, const std::string& scheme, std::string& host, std::string& port) {
  if (url.rfind(scheme, 0) != 0) return false;
  const std::string rest = url.substr(scheme.size());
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

int ConnectServer(const std::string& url, const std::string& scheme, int connectMilliseconds, TPortError& error) {
  std::string host, port;
  if (!ParseServerUrl(url, scheme, host, port)) {
    error = MakePortError(TPortErrorKind::BadName, url, url + ": expected " + scheme + "host:port");
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int lookup = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); lookup != 0) {
    error = MakePortError(TPortErrorKind::Unreachable, url, url + ": " + ::gai_strerror(lookup));
    return -1;
  }
  int fd = -1;
  int lastError = ECONNREFUSED;
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) fd = ConnectWithin(*a, connectMilliseconds, lastError);
  ::freeaddrinfo(found);
  if (fd < 0) {
    error = MakePortError(TPortErrorKind::Unreachable, url, url + ": " + std::strerror(lastError));
    return -1;
  }
  // Frames should leave as soon as they are written.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  error = {};
  return fd;
}

}  // namespace banvero
