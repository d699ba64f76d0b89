// The serial-server lines' socket calls through Winsock 2.
#include "device/lines/SocketOps.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>

namespace banvero {

namespace {

SOCKET Sock(TSocketHandle socket) { return static_cast<SOCKET>(socket); }

// Winsock is started once per process and left running until it ends.
bool StartWinsock(std::string& failure) {
  // The outcome is kept in a static, so a failed start is not tried again: each later call reports
  // the same error number. Threads arriving together wait in call_once until the first has stored
  // the result.
  static std::once_flag once;
  static int result = 0;
  std::call_once(once, [] {
    WSADATA data{};
    result = ::WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (result != 0) failure = "Winsock cannot start (error " + std::to_string(result) + ")";
  return result == 0;
}

std::string ErrorText(int code) {
  char text[256] = {};
  // No arguments are passed for placeholders in the message, hence IGNORE_INSERTS. A code without
  // a system text gives length 0, and the bare number is returned below.
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // System messages usually end in a full stop and a line break, which would spoil the one-line
  // "url: reason" texts built from this.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "socket error " + std::to_string(code) : message;
}

// Connects without blocking longer than the time given; INVALID_SOCKET with `error` on failure.
SOCKET ConnectWithin(const addrinfo& address, int milliseconds, int& error) {
  // Without NO_HANDLE_INHERIT a child process could inherit the socket and keep the connection
  // open after we close it.
  const SOCKET s = ::WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    error = ::WSAGetLastError();
    return INVALID_SOCKET;
  }
  // This has to come before connect, which would otherwise block for the system's own timeout. The
  // socket stays non-blocking, and the send and receive calls below count on that.
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  // WSAEWOULDBLOCK is the normal answer here: the connect has begun and the poll below waits for
  // its outcome.
  if (::connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0 &&
      ::WSAGetLastError() != WSAEWOULDBLOCK) {
    error = ::WSAGetLastError();
    ::closesocket(s);
    return INVALID_SOCKET;
  }
  WSAPOLLFD p{s, POLLWRNORM, 0};
  // Zero means the time ran out and a negative value that the poll itself failed; both are
  // reported as a timeout.
  if (::WSAPoll(&p, 1, milliseconds) <= 0) {
    error = WSAETIMEDOUT;
    ::closesocket(s);
    return INVALID_SOCKET;
  }
  // An event only says that the attempt is over; SO_ERROR tells how it ended, with 0 for success.
  int result = 0;
  int length = sizeof result;
  ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &length);
  if (result != 0 || (p.revents & (POLLERR | POLLHUP)) != 0) {
    error = result != 0 ? result : WSAECONNREFUSED;
    ::closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// Folds recv's outcomes into three: a positive count of bytes, 0 for nothing there yet, -1 for a
// closed or broken connection. Callers must not take 0 for the end.
long ReceiveWith(TSocketHandle socket, std::uint8_t* data, std::size_t size, int flags) {
  // recv takes an int, so one call is capped at 1 MiB: a size of 3000000 asks for 1048576 and the
  // rest is left for the next call.
  const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
  const int got = ::recv(Sock(socket), reinterpret_cast<char*>(data), chunk, flags);
  if (got > 0) return got;
  if (got == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) return 0;
  return -1;  // 0: the peer closed the connection
}

}  // namespace

// The url serves only the error texts; host and port decide where to connect. On success `error`
// is cleared and the caller owns the socket, to be released with CloseSocket.
TSocketHandle ConnectSocket(const std::string& host, const std::string& port, const std::string& url,
                            int connectMilliseconds, TPortError& error) {
  std::string failure;
  if (!StartWinsock(failure)) {
    error = MakePortError(TPortErrorKind::Unreachable, url, url + ": " + failure);
    return kNoSocket;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  // getaddrinfo returns its error code directly, and on Windows it is a Winsock code that
  // ErrorText can look up.
  if (const int lookup = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); lookup != 0) {
    error = MakePortError(TPortErrorKind::Unreachable, url, url + ": " + ErrorText(lookup));
    return kNoSocket;
  }
  SOCKET s = INVALID_SOCKET;
  int lastError = WSAECONNREFUSED;
  // Addresses are tried in the resolver's order until one connects. The time limit holds for each
  // one: three silent addresses at 2000 ms take about 6 seconds. If none connects, the error of
  // the last one tried is reported.
  for (const addrinfo* a = found; a != nullptr && s == INVALID_SOCKET; a = a->ai_next) {
    s = ConnectWithin(*a, connectMilliseconds, lastError);
  }
  ::freeaddrinfo(found);
  if (s == INVALID_SOCKET) {
    error = MakePortError(TPortErrorKind::Unreachable, url, url + ": " + ErrorText(lastError));
    return kNoSocket;
  }
  // Frames should leave as soon as they are written.
  const BOOL on = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  error = {};
  return static_cast<TSocketHandle>(s);
}

// Gives the first address found as numeric text, or an empty string on any failure. ConnectSocket
// may end up on a later address of the same host.
std::string ResolveHostAddress(const std::string& host, const std::string& port) {
  if (std::string failure; !StartWinsock(failure)) return {};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) return {};
  char text[NI_MAXHOST] = {};
  const int named = ::getnameinfo(found->ai_addr, static_cast<socklen_t>(found->ai_addrlen), text, sizeof text,
                                  nullptr, 0, NI_NUMERICHOST);
  ::freeaddrinfo(found);
  return named == 0 ? std::string(text) : std::string();
}

long SocketSend(TSocketHandle socket, const std::uint8_t* data, std::size_t size) {
  // A partial send is normal, through this cap or a nearly full buffer; the caller goes on from
  // the count returned. 0 means no room now, -1 a broken connection.
  const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
  const int sent = ::send(Sock(socket), reinterpret_cast<const char*>(data), chunk, 0);
  if (sent >= 0) return sent;
  return ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

long SocketReceive(TSocketHandle socket, std::uint8_t* data, std::size_t size) {
  return ReceiveWith(socket, data, size, 0);
}

// MSG_PEEK leaves the bytes queued, so the next SocketReceive delivers them again.
long SocketPeek(TSocketHandle socket, std::uint8_t* data, std::size_t size) {
  return ReceiveWith(socket, data, size, MSG_PEEK);
}

TSocketWait WaitSocket(TSocketHandle socket, bool forWriting, int milliseconds) {
  // WSAPoll takes a negative timeout as "wait forever", so negative times are raised to 0, a plain
  // check.
  WSAPOLLFD p{Sock(socket), static_cast<SHORT>(forWriting ? POLLWRNORM : POLLRDNORM), 0};
  if (::WSAPoll(&p, 1, std::max(0, milliseconds)) <= 0) return TSocketWait::TimedOut;
  // For reading any event is worth a receive: it finds the data or the end.
  if (!forWriting) return TSocketWait::Ready;
  // Errors are tested first, so a socket flagged both broken and writable counts as failed.
  if ((p.revents & (POLLERR | POLLNVAL)) != 0) return TSocketWait::Failed;
  return (p.revents & POLLWRNORM) != 0 ? TSocketWait::Ready : TSocketWait::TimedOut;
}

long SocketUnsentBytes(TSocketHandle) {
  // Winsock does not tell how much of its send buffer is still to go.
  return 0;
}

void CloseSocket(TSocketHandle socket) {
  ::shutdown(Sock(socket), SD_SEND);
  ::closesocket(Sock(socket));
}

}  // namespace banvero
