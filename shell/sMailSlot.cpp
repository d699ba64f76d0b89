#include "shell/sMailSlot.h"

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <vector>

#include "shell/MailSlotMessage.h"
#include "shell/MailSlotRules.h"

namespace banvero {

namespace {

constexpr const char* kNoName = "NoName";

std::string LocalComputerName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return kNoName;
  return name;
}

std::string LocalUserName() {
  const passwd* entry = ::getpwuid(::getuid());
  return (entry != nullptr && entry->pw_name != nullptr && entry->pw_name[0] != '\0') ? entry->pw_name : kNoName;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

// True when a live receiver is bound to the path (a leftover socket of a
// process that died refuses the connection).
bool SomeoneServes(const sockaddr_un& address) {
  const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool served = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return served;
}

}  // namespace

TsMailSlot::TsMailSlot(std::string folder)
    : folder_(std::move(folder)), computer_(LocalComputerName()), user_(LocalUserName()) {}

std::string TsMailSlot::SocketPath(const std::string& mailBox) const {
  return folder_.empty() ? std::string() : folder_ + mailBox;
}

void TsMailSlot::Open() {
  const std::string path = SocketPath(mailBox_);
  sockaddr_un address{};
  if (path.empty() || !FillAddress(path, address) || SomeoneServes(address)) return;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  ::unlink(path.c_str());  // a leftover of a process that died
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return;
  }
  ::chmod(path.c_str(), 0600);
  fd_ = fd;
  boundPath_ = path;
}

void TsMailSlot::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(boundPath_.c_str());
  boundPath_.clear();
}

namespace {

using TClock = std::chrono::steady_clock;

int MillisecondsLeft(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// One datagram on a socket that has room for it before the deadline.
TMailSendResult SendBefore(int fd, const std::string& message, TClock::time_point deadline) {
  for (;;) {
    const ssize_t sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(message.size())) return TMailSendResult::Sent;
    if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return TMailSendResult::NoReceiver;
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return TMailSendResult::TimedOut;
    pollfd watch{fd, POLLOUT, 0};
    ::poll(&watch, 1, left);
  }
}

bool IsAnswer(int fd) {
  const std::string expected = std::string(kAcceptedMarker) + "\r\n";
  char buffer[64];
  const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  return got == static_cast<ssize_t>(expected.size()) && std::string_view(buffer, expected.size()) == expected;
}

// Waits for the receiver's answer until the deadline. Giving up first shuts
// the socket for reading, which the kernel does atomically with respect to
// the receiver's answer: either the answer is already queued here (and still
// read), or the receiver's send fails and it drops the message.
bool AwaitAnswer(int fd, TClock::time_point deadline) {
  for (;;) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) break;
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, left) > 0 && IsAnswer(fd)) return true;
  }
  ::shutdown(fd, SHUT_RD);
  for (int i = 0; i < 8; ++i) {  // the answer, after anything else that came first
    if (IsAnswer(fd)) return true;
  }
  return false;
}

// Tells a waiting sender that its message was taken. False when the sender
// has given up (its socket is shut or gone): the message must be dropped.
// A sender without an address (one that does not wait) is not answered.
bool AnswerSender(int fd, const sockaddr_un& sender, socklen_t length) {
  if (length <= sizeof(sa_family_t)) return true;
  const std::string answer = std::string(kAcceptedMarker) + "\r\n";
  ssize_t sent;
  do {
    sent = ::sendto(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&sender), length);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(answer.size());
}

}  // namespace

TMailSendResult TsMailSlot::SendBytes(const std::string& message, int timeoutMs, bool awaitAnswer) {
  if (message.size() > kMaxMailSlotMessage) return TMailSendResult::TooLarge;
  sockaddr_un address{};
  if (!FillAddress(SocketPath(mailBox_), address)) return TMailSendResult::NoReceiver;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return TMailSendResult::NoReceiver;
  // A sender that waits for the answer needs an address the receiver can
  // answer to: an automatic one in the abstract namespace. Being connected
  // to the mailbox, the socket takes datagrams from the mailbox only; being
  // connected also lets poll tell when the receiver's queue has room again.
  const sa_family_t family = AF_UNIX;
  if ((awaitAnswer && ::bind(fd, reinterpret_cast<const sockaddr*>(&family), sizeof family) != 0) ||
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return TMailSendResult::NoReceiver;
  }
  const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
  TMailSendResult result = SendBefore(fd, message, deadline);
  if (result == TMailSendResult::Sent && awaitAnswer && !AwaitAnswer(fd, deadline)) result = TMailSendResult::TimedOut;
  ::close(fd);
  return result;
}

bool TsMailSlot::ReceiveOne() {
  std::vector<char> buffer(kMaxMailSlotMessage);
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  iovec part{buffer.data(), buffer.size()};
  sockaddr_un from{};
  msghdr header{};
  header.msg_name = &from;
  header.msg_namelen = sizeof from;
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = ::recvmsg(fd_, &header, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return false;
  const cmsghdr* item = CMSG_FIRSTHDR(&header);
  ucred sender{};
  const bool hasSender = item != nullptr && item->cmsg_level == SOL_SOCKET && item->cmsg_type == SCM_CREDENTIALS;
  if (hasSender) std::memcpy(&sender, CMSG_DATA(item), sizeof sender);
  // Only this user's own processes may hand over; oversized messages are cut and dropped.
  if (!hasSender || sender.uid != ::getuid() || (header.msg_flags & MSG_TRUNC) != 0) return true;
  const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
  if (const auto token = ActivationTokenOf(bytes)) {
    if (OnActivationToken) OnActivationToken(*token);
    return true;
  }
  // A sender sends one request per message: a second one inside it came from
  // line breaks in an argument (a file name), never from the sender itself.
  const std::vector<TMailSlotEvent> events = ParseMailSlotMessage(bytes);
  if (events.empty() || !OnNewMessage || (CanTake && !CanTake())) return true;  // unanswered: the sender says so
  if (!AnswerSender(fd_, from, header.msg_namelen)) return true;
  const TMailSlotEvent& event = events.front();
  OnNewMessage(*this, event.computer, event.user, event.time, event.text);
  return true;
}

int TsMailSlot::DispatchPending() {
  int count = 0;
  // The handler may deactivate or re-create the mailbox; fd_ is read afresh each time.
  while (fd_ >= 0 && ReceiveOne()) ++count;
  return count;
}

bool TsMailSlot::WaitAndDispatch(int timeoutMs) {
  if (fd_ < 0) return false;
  pollfd watch{fd_, POLLIN, 0};
  if (::poll(&watch, 1, timeoutMs) <= 0) return false;
  return DispatchPending() > 0;
}

}  // namespace banvero
