// Whether a window program is started at all when no display can be reached.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "shell/DisplayCheck.h"
#include "support/TempDir.h"

namespace banvero::test {
namespace {

// The environment and arguments of one start, and whether the program should be let through.
struct DisplayCase {
  std::map<std::string, std::string> environment;
  std::vector<std::string> args;
  bool reachable;
};

TEST(DisplayCheck, TheDisplaySystemDecidesWhichVariableCounts) {
  // With no platform chosen, either variable will do, and an empty one counts as unset. A platform
  // of xcb looks only at DISPLAY and a wayland one only at WAYLAND_DISPLAY, so xcb with just
  // WAYLAND_DISPLAY is refused. Platforms such as offscreen need neither.
  const std::vector<DisplayCase> cases = {
      {{}, {}, false},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
      {{{"DISPLAY", ":0"}}, {}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, {}, false},
      {{{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "w"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "vnc"}}, {}, true},
      {{}, {"-platform", "offscreen"}, true},
      {{}, {"-display", ":3"}, true},
      {{}, {"file.$$$"}, false},
      // Set, but nothing answers there (ssh, tmux, sudo with a stale variable).
      {{{"DISPLAY", "dead:0"}}, {}, false},
      {{{"WAYLAND_DISPLAY", "dead-0"}}, {}, false},
      {{{"DISPLAY", "dead:0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
      {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "dead-0"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", "dead:0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
  };
  // Every display answers but those named "dead...".
  const TDisplayProbe probe = [](TDisplaySystem, const std::string& value, const std::string&) {
    // With start position 0, rfind matches only at the beginning, which makes it a test for the
    // prefix.
    return value.rfind("dead", 0) != 0;
  };
  for (const DisplayCase& c : cases) {
    // Behaves like getenv: null for a variable that is not set, which differs from one set to an
    // empty text. The pointer refers to the map in c and stays valid while the case is checked.
    const auto lookup = [&c](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    // An empty reason means that the program may start.
    const std::string reason = MissingDisplayReason("Banvero", c.args, lookup, probe);
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    for (const auto& arg : c.args) described += arg + " ";
    EXPECT_EQ(reason.empty(), c.reachable) << described;
    if (!c.reachable) {
      EXPECT_NE(reason.find("Banvero cannot open its window"), std::string::npos);
      EXPECT_NE(reason.find("xvfb-run -a Banvero"), std::string::npos);
    }
  }
}

// The real probe against sockets in a temporary folder.
TEST(DisplayCheck, ProbeConnectsToTheDisplaysSocket) {
  TempDir runtime;
  const std::string socketPath = runtime.File("wayland-7");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies one byte less than the field holds; the structure was zeroed, so the path stays
  // terminated.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Once the socket listens, the system completes connections into its queue without an accept
  // call, so this probe needs no second thread.
  ASSERT_EQ(::listen(listener, 4), 0);
  const std::string folder = runtime.Path().string();
  // A relative name is looked up in the runtime folder; the absolute path in the next check works
  // without one.
  EXPECT_TRUE(DisplayAnswers(TDisplaySystem::Wayland, "wayland-7", folder));
  EXPECT_TRUE(DisplayAnswers(TDisplaySystem::Wayland, socketPath, ""));
  EXPECT_FALSE(DisplayAnswers(TDisplaySystem::Wayland, "wayland-8", folder));
  EXPECT_FALSE(DisplayAnswers(TDisplaySystem::Wayland, "wayland-7", "")) << "a relative name needs the runtime folder";
  ::close(listener);
  // Closing leaves the socket file in place, so finding the file is not enough; the connection
  // itself must be tried.
  EXPECT_FALSE(DisplayAnswers(TDisplaySystem::Wayland, socketPath, "")) << "a socket nobody listens on";
  for (const char* display : {":9871", "unix:9871.0", ":x", "nocolon", ""}) {
    EXPECT_FALSE(DisplayAnswers(TDisplaySystem::X11, display, "")) << display;
  }
}

// A listening unix socket in a temporary folder; answers the X setup request
// with one byte when told to, else takes connections and stays silent.
class XListener {
 public:
  // Does not report errors itself; a failed step leaves bound_ false, and a test must check
  // Bound() before using the listener.
  explicit XListener(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(fd_, 4) == 0;
  }
  // The thread must be joined before the socket it accepts on is closed, and destroying a joinable
  // thread would end the program. After AnswerOnce the join waits until a client has connected.
  ~XListener() {
    if (answerer_.joinable()) answerer_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool Bound() const { return bound_; }
  // Accepts one connection, reads the 12-byte request and writes a refusal's first byte.
  void AnswerOnce() {
    // accept blocks, so it runs on its own thread while the test makes the call that connects.
    answerer_ = std::thread([this] {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      unsigned char request[12];
      // A stream may deliver the request in pieces; MSG_WAITALL waits for all 12 bytes unless the
      // connection ends or fails.
      if (::recv(client, request, sizeof request, MSG_WAITALL) == static_cast<ssize_t>(sizeof request)) {
        request_.assign(request, request + sizeof request);
        // A first byte of 0 is the X server's "failed" reply. Even a refusal shows that the server
        // is alive, which is all the probe asks.
        const unsigned char failed = 0;
        (void)::send(client, &failed, 1, MSG_NOSIGNAL);
      }
      ::close(client);
    });
  }
  // Waits for the thread first: request_ is written there without a lock, and the join makes it
  // complete and visible here. It stays empty if the full request did not arrive.
  std::vector<unsigned char> Request() {
    if (answerer_.joinable()) answerer_.join();
    return request_;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
  std::thread answerer_;
  std::vector<unsigned char> request_;
};

TEST(DisplayCheck, LocalX11DisplaysHaveTheirSocketUnderTmp) {
  // Only the display number enters the path; the screen after the dot is dropped, so unix:7.1
  // gives X7.
  EXPECT_EQ(X11SocketPath(":61"), "/tmp/.X11-unix/X61");
  EXPECT_EQ(X11SocketPath("unix:7.1"), "/tmp/.X11-unix/X7");
  // A host name, even localhost, means a network connection and has no local socket path. The
  // others lack a colon or a number, or have a number of six digits.
  for (const char* notLocal : {"host:0", "localhost:10.0", ":x", "nocolon", ":", "", ":123456"}) {
    EXPECT_EQ(X11SocketPath(notLocal), "") << notLocal;
  }
}

// The real probe against a server that answers, one that takes the connection
// and never answers, and a socket nobody listens on.
TEST(DisplayCheck, SilentXServerIsToldFromOneThatAnswers) {
  TempDir folder;
  const std::string path = folder.File("X61");
  {
    XListener server(path);
    ASSERT_TRUE(server.Bound());
    server.AnswerOnce();
    // The 5000 ms are only an upper limit; the call returns as soon as the answer byte arrives.
    EXPECT_EQ(X11SocketAnswer(path, 5000), TDisplayAnswer::Answers);
    const std::vector<unsigned char> request = server.Request();
    ASSERT_EQ(request.size(), 12u);
    // 'l' announces that the numbers are sent low byte first, which is why the version is put
    // together from byte 2 and then byte 3.
    EXPECT_EQ(request[0], 'l') << "byte order";
    EXPECT_EQ(request[2] | request[3] << 8, 11) << "protocol major version";
  }
  ::unlink(path.c_str());
  {
    // bind fails on a path that already exists, so the first server's socket file had to be
    // unlinked before this one. Nothing accepts here, yet the connection succeeds through the
    // queue and then stays silent.
    XListener silent(path);
    ASSERT_TRUE(silent.Bound());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(X11SocketAnswer(path, 300), TDisplayAnswer::Silent);
    // Set 50 ms below the timeout to leave room for timer rounding, but high enough to tell
    // waiting from giving up at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250)) << "it waited for the answer";
  }
  // The listener is gone but its socket file remains, so this tests a refused connection; the next
  // check tests a missing file.
  EXPECT_EQ(X11SocketAnswer(path, 300), TDisplayAnswer::Unreachable) << "closed listener";
  EXPECT_EQ(X11SocketAnswer(folder.File("X62"), 300), TDisplayAnswer::Unreachable) << "no socket";
  // 200 characters do not fit into sun_path. The path must be turned down, not cut short, or
  // another socket might be tried.
  EXPECT_EQ(X11SocketAnswer(std::string(200, 'x'), 300), TDisplayAnswer::Unreachable) << "path too long";
  EXPECT_EQ(X11DisplayAnswer(":x", 300), TDisplayAnswer::Unreachable);
}

// Refusal is expected only where the start would use xcb and the display accepts the connection
// without answering; an unreachable display gets no reason here.
TEST(DisplayCheck, OnlyAnXcbStartWaitsForASilentDisplay) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::vector<std::string> args;
    bool refused;
  };
  const std::vector<Case> cases = {
      {{{"DISPLAY", ":61"}}, {}, true},
      {{{"DISPLAY", ":61"}, {"QT_QPA_PLATFORM", "xcb"}}, {}, true},
      {{{"DISPLAY", ":61"}, {"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
      {{{"DISPLAY", ":61"}, {"QT_QPA_PLATFORM", "wayland"}}, {}, false},
      {{{"DISPLAY", ":61"}}, {"-platform", "offscreen"}, false},
      {{{"DISPLAY", ":61"}}, {"-display", ":0"}, false},
      {{{"DISPLAY", ":0"}}, {}, false},     // answers
      {{{"DISPLAY", ":9871"}}, {}, false},  // not there: the other check's case
      {{}, {}, false},
  };
  // Records which displays were asked, in order. Only four of the nine cases may get that far: :61
  // twice, then :0 and :9871.
  std::vector<std::string> probed;
  const TX11AnswerProbe probe = [&probed](const std::string& display) {
    probed.push_back(display);
    // Stands in for a server that hangs, without spending the real waiting time.
    if (display == ":61") return TDisplayAnswer::Silent;
    return display == ":0" ? TDisplayAnswer::Answers : TDisplayAnswer::Unreachable;
  };
  for (const Case& c : cases) {
    const auto lookup = [&c](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    // An empty reason lets the program start, as with MissingDisplayReason.
    const std::string reason = SilentDisplayReason("bv-flash", c.args, lookup, probe);
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    for (const auto& arg : c.args) described += arg + " ";
    EXPECT_EQ(!reason.empty(), c.refused) << described;
    if (c.refused) {
      EXPECT_NE(reason.find("bv-flash cannot open its window: the display :61 did not answer within 5 s"),
                std::string::npos)
          << reason;
    }
  }
  // Offscreen, Wayland and Qt's own arguments never touch the X socket.
  EXPECT_EQ(probed, (std::vector<std::string>{":61", ":61", ":0", ":9871"}));
}

}  // namespace
}  // namespace banvero::test
