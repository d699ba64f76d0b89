/*
 * Works out whether the display named by the environment can be reached, and words the message
 * when it cannot. Two families of checks share the address, polling and connect helpers: one stops
 * at a successful connect and gives a bool, the other also sends an X setup request and waits for
 * a reply, which lets it tell a silent server from an absent one. The reason functions take the
 * environment and the probe as parameters; their short overloads supply std::getenv, and an empty
 * string means there is nothing to report. Sockets are opened and closed within one call, and no
 * state is kept between calls.
 */
#include "shell/DisplayCheck.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace banvero {

namespace {

constexpr int kConnectTimeoutMs = 2000;

// An empty variable counts as unset, just like a null one; true therefore also means that the
// pointer may be turned into a std::string.
bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// Searching backwards from position 0 can only match at the start, so "xcb" is found in "xcb:name"
// but not in "myxcb".
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Keeps running out of time apart from a failed connect: X11SetupAnswer turns the first into
// Silent and the second into Unreachable.
enum class TConnect { Connected, Refused, TimedOut };

// Milliseconds left until `end`, never below 0.
int MillisecondsLeft(std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  // poll takes a negative time-out as "wait for ever", so a deadline already passed has to become
  // 0.
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// Waits for `events` on fd until `end`; false when the time ran out.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point end) {
  // A signal can interrupt poll; the time left is worked out afresh on each round, so repeated
  // signals do not stretch the wait beyond `end`.
  for (;;) {
    pollfd watch{fd, events, 0};
    const int ready = ::poll(&watch, 1, MillisecondsLeft(end));
    // poll also reports POLLERR and POLLHUP unasked, so true means that something happened on fd,
    // not that it went well.
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Connects without blocking past `timeoutMs`; the socket is left non-blocking.
TConnect ConnectBefore(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (::connect(fd, address, length) == 0) return TConnect::Connected;
  if (errno != EINPROGRESS && errno != EAGAIN) return TConnect::Refused;
  if (!WaitFor(fd, POLLOUT, end)) return TConnect::TimedOut;
  // A writable socket only shows that the connection attempt has ended; SO_ERROR holds its
  // outcome, 0 for success.
  int error = 0;
  socklen_t size = sizeof error;
  const bool connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  return connected ? TConnect::Connected : TConnect::Refused;
}

// For callers that need only yes or no: a refusal and a time-out both become false. Each call
// starts its own time budget.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length) {
  return ConnectBefore(fd, address, length, kConnectTimeoutMs) == TConnect::Connected;
}

// path may start with '\0' for an abstract socket.
bool UnixAddress(const std::string& path, sockaddr_un& address, socklen_t& length) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // One byte of sun_path must stay free, so that a file path keeps a closing zero from the cleared
  // structure. The first byte of an abstract name counts towards the size too.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  // The length covers exactly the bytes of the path, because in an abstract name every byte
  // counted is part of the name and trailing zeros would name another socket. With sun_path at
  // offset 2, a '\0' followed by "/tmp/.X11-unix/X0" gives 2 + 18 = 20.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  return true;
}

bool UnixSocketAnswers(const std::string& path) {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!UnixAddress(path, address, length)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&address), length);
  ::close(fd);
  return answers;
}

// The X protocol 11.0 connection setup request, little-endian ('l'), without
// authorisation: every server answers it, if only with a refusal.
constexpr unsigned char kX11SetupRequest[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Connects fd to the address and asks for the X connection setup, all before `end`.
TDisplayAnswer X11SetupAnswer(int fd, const sockaddr* address, socklen_t length,
                              std::chrono::steady_clock::time_point end) {
  // The connect gets only what is left until `end`, and the wait for the reply gets the rest: if
  // 1000 of 5000 ms go on connecting, 4000 remain.
  switch (ConnectBefore(fd, address, length, MillisecondsLeft(end))) {
    case TConnect::Refused: return TDisplayAnswer::Unreachable;
    case TConnect::TimedOut: return TDisplayAnswer::Silent;
    case TConnect::Connected: break;
  }
  // Without MSG_NOSIGNAL, a server that has already closed the connection would end this process
  // with SIGPIPE; with it, send returns an error.
  const ssize_t sent = ::send(fd, kX11SetupRequest, sizeof kX11SetupRequest, MSG_NOSIGNAL);
  if (sent != static_cast<ssize_t>(sizeof kX11SetupRequest)) return TDisplayAnswer::Unreachable;
  // A reply, a refusal or the server closing: Qt will not wait for ever.
  return WaitFor(fd, POLLIN, end) ? TDisplayAnswer::Answers : TDisplayAnswer::Silent;
}

// Takes a point in time rather than a duration, so that a caller trying several sockets can hold
// them all to one limit.
TDisplayAnswer X11UnixAnswer(const std::string& path, std::chrono::steady_clock::time_point end) {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!UnixAddress(path, address, length)) return TDisplayAnswer::Unreachable;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return TDisplayAnswer::Unreachable;
  const TDisplayAnswer answer = X11SetupAnswer(fd, reinterpret_cast<const sockaddr*>(&address), length, end);
  ::close(fd);
  return answer;
}

TDisplayAnswer X11TcpAnswer(const std::string& host, int port, std::chrono::steady_clock::time_point end) {
  // The address family stays unspecified, so the lookup may return both IPv4 and IPv6 addresses.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return TDisplayAnswer::Unreachable;
  TDisplayAnswer answer = TDisplayAnswer::Unreachable;
  // Only an unreachable address leads on to the next one. A silent server ends the search just as
  // an answering one does.
  for (const addrinfo* entry = found; entry != nullptr && answer == TDisplayAnswer::Unreachable; entry = entry->ai_next) {
    const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
    // This system may not support the address family of one entry; the others can still work.
    if (fd < 0) continue;
    answer = X11SetupAnswer(fd, entry->ai_addr, entry->ai_addrlen, end);
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return answer;
}

// "[host]:N[.S]" into host and display number; false when malformed.
bool ParseX11Display(const std::string& display, std::string& host, std::string& number) {
  // The last colon separates the number, so a host that contains colons itself stays whole:
  // "::1:0" gives "::1" and "0".
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  host = display.substr(0, colon);
  // In "localhost:10.0" the colon is at 9 and the dot at 12, so 12 - 9 - 1 = 2 characters, "10",
  // are taken. Without a dot, find returns npos and the huge count makes substr run to the end.
  number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  // Five digits at most keep the later atoi and the addition of 6000 well inside int.
  return !number.empty() && number.size() <= 5 && std::all_of(number.begin(), number.end(), ::isdigit);
}

// ":0" and "unix:0" use the local socket, while "localhost:0" goes over TCP.
bool IsLocalHost(const std::string& host) { return host.empty() || host == "unix"; }

bool TcpAnswers(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool answers = false;
  for (const addrinfo* entry = found; entry != nullptr && !answers; entry = entry->ai_next) {
    const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
    if (fd < 0) continue;
    answers = ConnectWithin(fd, entry->ai_addr, entry->ai_addrlen);
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return answers;
}

bool X11Answers(const std::string& display) {
  std::string host, number;
  if (!ParseX11Display(display, host, number)) return false;
  // Display 10 of a remote host is sought on port 6010.
  if (!IsLocalHost(host)) return TcpAnswers(host, 6000 + std::atoi(number.c_str()));
  const std::string socket = X11SocketPath(display);
  // The zero byte is built by count, since a "\0" literal would be read as an empty string and the
  // abstract name would turn into the file path.
  return UnixSocketAnswers(std::string(1, '\0') + socket) || UnixSocketAnswers(socket);
}

bool WaylandAnswers(const std::string& name, const std::string& runtimeFolder) {
  // front() needs a name that is not empty, which DisplayAnswers makes sure of.
  if (name.front() == '/') return UnixSocketAnswers(name);
  return !runtimeFolder.empty() && UnixSocketAnswers(runtimeFolder + "/" + name);
}

// Qt's own arguments name the display or the platform: Qt decides.
bool ChosenByArguments(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg == "-platform" || arg == "-display" || arg == "--platform" || arg == "--display";
  });
}

std::string Unreachable(const std::string& program, const std::string& what) {
  return program + " cannot open its window: " + what +
         ".\nStart it from a desktop session, or under a virtual display: xvfb-run -a " + program + "\n";
}

}  // namespace

bool DisplayAnswers(TDisplaySystem system, const std::string& value, const std::string& runtimeFolder) {
  if (value.empty()) return false;
  return system == TDisplaySystem::X11 ? X11Answers(value) : WaylandAnswers(value, runtimeFolder);
}

std::string MissingDisplayReason(const std::string& program, const std::vector<std::string>& args,
                                 const TEnvironmentLookup& environment, const TDisplayProbe& probe) {
  if (ChosenByArguments(args)) return {};
  const char* platformValue = environment("QT_QPA_PLATFORM");
  const std::string platform = Set(platformValue) ? platformValue : "";
  const bool useX11 = platform.empty() || StartsWith(platform, "xcb");
  const bool useWayland = platform.empty() || StartsWith(platform, "wayland");
  if (!useX11 && !useWayland) return {};  // offscreen, vnc and the like need no display
  const char* x11 = environment("DISPLAY");
  const char* wayland = environment("WAYLAND_DISPLAY");
  // A variable counts only if its system may be used: under "xcb", WAYLAND_DISPLAY is neither
  // probed nor named in the message.
  const bool x11Set = useX11 && Set(x11);
  const bool waylandSet = useWayland && Set(wayland);
  if (!x11Set && !waylandSet) return Unreachable(program, "no graphical display was found (DISPLAY and WAYLAND_DISPLAY are not set)");
  const char* runtime = environment("XDG_RUNTIME_DIR");
  const std::string runtimeFolder = Set(runtime) ? runtime : "";
  // One answering display is enough, and Wayland is asked first. The flag comes before the probe
  // because it guarantees that the pointer is not null.
  if (waylandSet && probe(TDisplaySystem::Wayland, wayland, runtimeFolder)) return {};
  if (x11Set && probe(TDisplaySystem::X11, x11, runtimeFolder)) return {};
  std::string named;
  if (waylandSet) named += std::string("WAYLAND_DISPLAY=") + wayland;
  if (x11Set) named += std::string(named.empty() ? "" : ", ") + "DISPLAY=" + x11;
  return Unreachable(program, "the display it was given (" + named + ") does not answer");
}

std::string MissingDisplayReason(const std::string& program, const std::vector<std::string>& args) {
  // Leaves the probe at its default, DisplayAnswers.
  return MissingDisplayReason(program, args, [](const char* name) -> const char* { return std::getenv(name); });
}

std::string X11SocketPath(const std::string& display) {
  std::string host, number;
  if (!ParseX11Display(display, host, number) || !IsLocalHost(host)) return {};
  // The screen is dropped, so ":1", ":1.0" and "unix:1" share one socket.
  return "/tmp/.X11-unix/X" + number;
}

TDisplayAnswer X11SocketAnswer(const std::string& socketPath, int timeoutMs) {
  return X11UnixAnswer(socketPath, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
}

TDisplayAnswer X11DisplayAnswer(const std::string& display, int timeoutMs) {
  // Fixed once before any attempt, so that trying two sockets does not double the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string host, number;
  if (!ParseX11Display(display, host, number)) return TDisplayAnswer::Unreachable;
  if (!IsLocalHost(host)) return X11TcpAnswer(host, 6000 + std::atoi(number.c_str()), end);
  const std::string socket = X11SocketPath(display);
  const TDisplayAnswer abstract = X11UnixAnswer(std::string(1, '\0') + socket, end);
  // A silent abstract socket is the final result; the file is tried only when the abstract one
  // could not be reached.
  return abstract != TDisplayAnswer::Unreachable ? abstract : X11UnixAnswer(socket, end);
}

std::string SilentDisplayReason(const std::string& program, const std::vector<std::string>& args,
                                const TEnvironmentLookup& environment, const TX11AnswerProbe& probe) {
  if (ChosenByArguments(args)) return {};
  const char* platform = environment("QT_QPA_PLATFORM");
  if (Set(platform) && !StartsWith(platform, "xcb")) return {};
  const char* display = environment("DISPLAY");
  // The order matters: the probe runs only with a display that is set.
  if (!Set(display) || probe(display) != TDisplayAnswer::Silent) return {};
  // The text quotes the constant, not the probe's real limit, and whole-number division turns 5000
  // into "5".
  return Unreachable(program, std::string("the display ") + display + " did not answer within " +
                                  std::to_string(kDisplayAnswerTimeoutMs / 1000) + " s");
}

std::string SilentDisplayReason(const std::string& program, const std::vector<std::string>& args) {
  return SilentDisplayReason(
      program, args, [](const char* name) -> const char* { return std::getenv(name); },
      [](const std::string& display) { return X11DisplayAnswer(display, kDisplayAnswerTimeoutMs); });
}

}  // namespace banvero
