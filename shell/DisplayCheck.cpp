#include "shell/DisplayCheck.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace banvero {

namespace {

constexpr int kConnectTimeoutMs = 2000;

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Connects without blocking longer than the time-out; true when it succeeded.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (::connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS && errno != EAGAIN) return false;
  pollfd watch{fd, POLLOUT, 0};
  if (::poll(&watch, 1, kConnectTimeoutMs) != 1) return false;
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// path may start with '\0' for an abstract socket.
bool UnixSocketAnswers(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  const bool answers = ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&address), length);
  ::close(fd);
  return answers;
}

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
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.size() > 5 || !std::all_of(number.begin(), number.end(), ::isdigit)) return false;
  if (!host.empty() && host != "unix") return TcpAnswers(host, 6000 + std::atoi(number.c_str()));
  const std::string socket = "/tmp/.X11-unix/X" + number;
  return UnixSocketAnswers(std::string(1, '\0') + socket) || UnixSocketAnswers(socket);
}

bool WaylandAnswers(const std::string& name, const std::string& runtimeFolder) {
  if (name.front() == '/') return UnixSocketAnswers(name);
  return !runtimeFolder.empty() && UnixSocketAnswers(runtimeFolder + "/" + name);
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
  // Qt's own arguments name the display or the platform: Qt decides.
  const bool chosenByArguments = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg == "-platform" || arg == "-display" || arg == "--platform" || arg == "--display";
  });
  if (chosenByArguments) return {};
  const char* platformValue = environment("QT_QPA_PLATFORM");
  const std::string platform = Set(platformValue) ? platformValue : "";
  const bool useX11 = platform.empty() || StartsWith(platform, "xcb");
  const bool useWayland = platform.empty() || StartsWith(platform, "wayland");
  if (!useX11 && !useWayland) return {};  // offscreen, vnc and the like need no display
  const char* x11 = environment("DISPLAY");
  const char* wayland = environment("WAYLAND_DISPLAY");
  const bool x11Set = useX11 && Set(x11);
  const bool waylandSet = useWayland && Set(wayland);
  if (!x11Set && !waylandSet) return Unreachable(program, "no graphical display was found (DISPLAY and WAYLAND_DISPLAY are not set)");
  const char* runtime = environment("XDG_RUNTIME_DIR");
  const std::string runtimeFolder = Set(runtime) ? runtime : "";
  if (waylandSet && probe(TDisplaySystem::Wayland, wayland, runtimeFolder)) return {};
  if (x11Set && probe(TDisplaySystem::X11, x11, runtimeFolder)) return {};
  std::string named;
  if (waylandSet) named += std::string("WAYLAND_DISPLAY=") + wayland;
  if (x11Set) named += std::string(named.empty() ? "" : ", ") + "DISPLAY=" + x11;
  return Unreachable(program, "the display it was given (" + named + ") does not answer");
}

std::string MissingDisplayReason(const std::string& program, const std::vector<std::string>& args) {
  return MissingDisplayReason(program, args, [](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace banvero
