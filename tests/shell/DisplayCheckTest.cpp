// Whether a window program is started at all when no display can be reached.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "shell/DisplayCheck.h"
#include "support/TempDir.h"

namespace banvero::test {
namespace {

struct DisplayCase {
  std::map<std::string, std::string> environment;
  std::vector<std::string> args;
  bool reachable;
};

TEST(DisplayCheck, TheDisplaySystemDecidesWhichVariableCounts) {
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
    return value.rfind("dead", 0) != 0;
  };
  for (const DisplayCase& c : cases) {
    const auto lookup = [&c](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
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
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  const std::string folder = runtime.Path().string();
  EXPECT_TRUE(DisplayAnswers(TDisplaySystem::Wayland, "wayland-7", folder));
  EXPECT_TRUE(DisplayAnswers(TDisplaySystem::Wayland, socketPath, ""));
  EXPECT_FALSE(DisplayAnswers(TDisplaySystem::Wayland, "wayland-8", folder));
  EXPECT_FALSE(DisplayAnswers(TDisplaySystem::Wayland, "wayland-7", "")) << "a relative name needs the runtime folder";
  ::close(listener);
  EXPECT_FALSE(DisplayAnswers(TDisplaySystem::Wayland, socketPath, "")) << "a socket nobody listens on";
  for (const char* display : {":9871", "unix:9871.0", ":x", "nocolon", ""}) {
    EXPECT_FALSE(DisplayAnswers(TDisplaySystem::X11, display, "")) << display;
  }
}

}  // namespace
}  // namespace banvero::test
