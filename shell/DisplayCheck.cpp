#include "shell/DisplayCheck.h"

#include <algorithm>
#include <cstdlib>

namespace banvero {

namespace {

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string MissingDisplayReason(const std::string& program, const std::vector<std::string>& args,
                                 const TEnvironmentLookup& environment) {
  // Qt's own arguments name the display or the platform: Qt decides.
  const bool chosenByArguments = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg == "-platform" || arg == "-display" || arg == "--platform" || arg == "--display";
  });
  if (chosenByArguments) return {};
  const char* platformValue = environment("QT_QPA_PLATFORM");
  const std::string platform = Set(platformValue) ? platformValue : "";
  const bool x11 = Set(environment("DISPLAY"));
  const bool wayland = Set(environment("WAYLAND_DISPLAY"));
  bool reachable = true;
  if (platform.empty()) {
    reachable = x11 || wayland;
  } else if (StartsWith(platform, "xcb")) {
    reachable = x11;
  } else if (StartsWith(platform, "wayland")) {
    reachable = wayland;
  }
  if (reachable) return {};
  return program +
         " cannot open its window: no graphical display was found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
         "Start it from a desktop session, or under a virtual display: xvfb-run -a " +
         program + "\n";
}

std::string MissingDisplayReason(const std::string& program, const std::vector<std::string>& args) {
  return MissingDisplayReason(program, args, [](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace banvero
