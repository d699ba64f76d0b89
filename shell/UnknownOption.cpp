#include "shell/UnknownOption.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace banvero {

namespace {

// Qt's application options that take the next argument as their value.
constexpr std::array<std::string_view, 15> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "style", "stylesheet", "session",
    "display", "geometry", "name", "title", "visual"};
// Qt's application options that stand alone.
constexpr std::array<std::string_view, 5> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

bool Contains(const auto& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// "-name" or "--name" without the dashes; "" for anything else.
std::string_view OptionName(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return {};
  arg.remove_prefix(arg[1] == '-' ? 2 : 1);
  // Qt reads "-style=fusion" as well as "-style fusion".
  return arg.substr(0, arg.find('='));
}

}  // namespace

std::string FirstUnknownOption(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") return {};
    const std::string_view name = OptionName(arg);
    if (name.empty()) continue;
    if (Contains(kQtFlags, name)) continue;
    if (Contains(kQtOptionsWithValue, name)) {
      if (arg.find('=') == std::string::npos) ++i;  // its value
      continue;
    }
    if (name.starts_with("qmljsdebugger")) continue;
    return arg;
  }
  return {};
}

}  // namespace banvero
