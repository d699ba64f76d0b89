// Whether a window program is started at all when no display can be reached.
#include <gtest/gtest.h>

#include <map>

#include "shell/DisplayCheck.h"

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
  };
  for (const DisplayCase& c : cases) {
    const auto lookup = [&c](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    const std::string reason = MissingDisplayReason("Banvero", c.args, lookup);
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

}  // namespace
}  // namespace banvero::test
