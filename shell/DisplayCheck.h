#pragma once
// Whether a window program can reach a graphical display, told before Qt is
// started: without one Qt aborts with a message about its platform plug-in,
// which says nothing useful to the person who ran the program.
#include <functional>
#include <string>
#include <vector>

namespace banvero {

using TEnvironmentLookup = std::function<const char*(const char* name)>;

enum class TDisplaySystem { X11, Wayland };

// Whether the display a variable names answers; `runtimeFolder` is where a
// relative Wayland socket name lives.
using TDisplayProbe =
    std::function<bool(TDisplaySystem system, const std::string& value, const std::string& runtimeFolder)>;

// Connects to the display's socket: X11 "[host]:N[.S]" (a local one through
// /tmp/.X11-unix/XN, a remote or forwarded one over TCP port 6000+N) and
// Wayland "name" or "/absolute/socket". Waits at most two seconds.
bool DisplayAnswers(TDisplaySystem system, const std::string& value, const std::string& runtimeFolder);

// "" when a window can be shown; otherwise what to tell the person, naming
// `program`. Qt's own arguments (-platform, -display) and QT_QPA_PLATFORM
// choose the display system; the default one needs X11 or Wayland, and the
// display its variable names must answer.
std::string MissingDisplayReason(const std::string& program, const std::vector<std::string>& args,
                                 const TEnvironmentLookup& environment, const TDisplayProbe& probe = DisplayAnswers);

// The same against the process's environment.
std::string MissingDisplayReason(const std::string& program, const std::vector<std::string>& args);

}  // namespace banvero
