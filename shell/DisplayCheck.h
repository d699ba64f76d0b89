#pragma once
// Whether a window program can reach a graphical display, told before Qt is
// started: without one Qt aborts with a message about its platform plug-in,
// which says nothing useful to the person who ran the program.
#include <functional>
#include <string>
#include <vector>

namespace banvero {

using TEnvironmentLookup = std::function<const char*(const char* name)>;

// "" when a window can be shown; otherwise what to tell the person, naming
// `program`. Qt's own arguments (-platform, -display) and QT_QPA_PLATFORM
// choose the display system; the default one needs X11 or Wayland.
std::string MissingDisplayReason(const std::string& program, const std::vector<std::string>& args,
                                 const TEnvironmentLookup& environment);

// The same against the process's environment.
std::string MissingDisplayReason(const std::string& program, const std::vector<std::string>& args);

}  // namespace banvero
