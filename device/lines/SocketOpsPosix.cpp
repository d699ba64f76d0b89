/*
 * Wraps non-blocking Linux stream sockets and turns errno into plain results. ConnectSocket
 * resolves a name and tries its addresses through ConnectWithin; the handle it returns serves the
 * send, receive and wait calls until CloseSocket. Sends and receives return 0 for "nothing now"
 * and -1 for a failed connection, so after a 0 a caller can use WaitSocket before trying again.
 */
#include "device/lines/SocketOps.h"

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
#include <cstring>

namespace banvero {

namespace {

// Connects without blocking longer than the time given; returns the socket or -1.
int ConnectWithin(const addrinfo& address, int milliseconds, int& error) {
  const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  // A non-blocking connect normally reports EINPROGRESS: the attempt goes on, and poll below waits
  // for its outcome.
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
  // poll also wakes for a refused connection, so it takes SO_ERROR to tell success from failure.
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

int Fd(TSocketHandle socket) { return static_cast<int>(socket); }

long ReceiveWith(TSocketHandle socket, std::uint8_t* data, std::size_t size, int flags) {
  // size must be at least 1: a receive of zero bytes also returns 0 and would read as a closed
  // connection.
  const ssize_t got = ::recv(Fd(socket), data, size, flags | MSG_DONTWAIT);
  if (got > 0) return got;
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return -1;  // 0: the peer closed the connection
}

}  // namespace

TSocketHandle ConnectSocket(const std::string& host, const std::string& port, const std::string& url,
                            int connectMilliseconds, TPortError& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int lookup = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); lookup != 0) {
    error = MakePortError(TPortErrorKind::Unreachable, url, url + ": " + ::gai_strerror(lookup));
    return kNoSocket;
  }
  int fd = -1;
  int lastError = ECONNREFUSED;
  // Addresses are tried in the resolver's order until one connects, each with the full time: three
  // silent ones at 2000 ms take about 6000 ms. If all fail, the last one's error is reported.
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) fd = ConnectWithin(*a, connectMilliseconds, lastError);
  ::freeaddrinfo(found);
  if (fd < 0) {
    error = MakePortError(TPortErrorKind::Unreachable, url, url + ": " + std::strerror(lastError));
    return kNoSocket;
  }
  // Frames should leave as soon as they are written.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  error = {};
  return fd;
}

std::string ResolveHostAddress(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // The first result is the one named; ConnectSocket may end up on a later one when the first does
  // not answer.
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) return {};
  char text[NI_MAXHOST] = {};
  const int named = ::getnameinfo(found->ai_addr, static_cast<socklen_t>(found->ai_addrlen), text, sizeof text,
                                  nullptr, 0, NI_NUMERICHOST);
  ::freeaddrinfo(found);
  return named == 0 ? std::string(text) : std::string();
}

long SocketSend(TSocketHandle socket, const std::uint8_t* data, std::size_t size) {
  // Without MSG_NOSIGNAL, sending on a closed connection could raise SIGPIPE, which ends the
  // process by default. Fewer bytes than asked may be taken, and the caller has to keep the rest.
  const ssize_t sent = ::send(Fd(socket), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent >= 0) return sent;
  if (errno == EAGAIN || errno == EINTR) return 0;
  return -1;
}

long SocketReceive(TSocketHandle socket, std::uint8_t* data, std::size_t size) {
  return ReceiveWith(socket, data, size, 0);
}

long SocketPeek(TSocketHandle socket, std::uint8_t* data, std::size_t size) {
  return ReceiveWith(socket, data, size, MSG_PEEK);
}

TSocketWait WaitSocket(TSocketHandle socket, bool forWriting, int milliseconds) {
  pollfd p{Fd(socket), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  // poll takes a negative timeout as no limit, so it is raised to 0, which checks without waiting.
  if (::poll(&p, 1, std::max(0, milliseconds)) <= 0) return TSocketWait::TimedOut;
  // For reading any event is worth a receive: it finds the data or the end.
  if (!forWriting) return TSocketWait::Ready;
  // Errors are tested first because POLLOUT can be set along with POLLERR.
  if ((p.revents & (POLLERR | POLLNVAL)) != 0) return TSocketWait::Failed;
  return (p.revents & POLLOUT) != 0 ? TSocketWait::Ready : TSocketWait::TimedOut;
}

long SocketUnsentBytes(TSocketHandle socket) {
  int queued = 0;
  if (::ioctl(Fd(socket), SIOCOUTQNSD, &queued) != 0) return 0;
  return queued;
}

void CloseSocket(TSocketHandle socket) {
  // close() keeps sending what is queued; a graceful shutdown tells the server we are done.
  ::shutdown(Fd(socket), SHUT_WR);
  ::close(Fd(socket));
}

}  // namespace banvero
