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

// An X server that takes the connection but never answers (a hung server, a
// stale forwarder) would keep Qt waiting for ever, holding whatever the
// program took before; so the X connection setup is tried first, bounded.
enum class TDisplayAnswer { Answers, Unreachable, Silent };

inline constexpr int kDisplayAnswerTimeoutMs = 5000;

// The socket of a local X display "[unix]:N[.S]"; "" for a remote one or a
// malformed name.
std::string X11SocketPath(const std::string& display);

// Connects to the X server at this unix socket (a leading '\0' names an
// abstract one), sends the connection setup request and waits at most
// `timeoutMs` for the first byte of the reply (or the server closing).
TDisplayAnswer X11SocketAnswer(const std::string& socketPath, int timeoutMs);

// The same for the display DISPLAY names: the local socket (abstract, then the
// file, as the X library tries them) or TCP port 6000+N of a remote host.
TDisplayAnswer X11DisplayAnswer(const std::string& display, int timeoutMs);

using TX11AnswerProbe = std::function<TDisplayAnswer(const std::string& display)>;

// "" unless Qt would connect to X (no -platform or -display argument,
// QT_QPA_PLATFORM unset or xcb, DISPLAY set) and that display takes the
// connection but does not answer within the time-out: then what to tell the
// person, naming `program` and the display. A display that is not there at
// all is left to MissingDisplayReason.
std::string SilentDisplayReason(const std::string& program, const std::vector<std::string>& args,
                                const TEnvironmentLookup& environment, const TX11AnswerProbe& probe);

// The same against the process's environment and the real display.
std::string SilentDisplayReason(const std::string& program, const std::vector<std::string>& args);

}  // namespace banvero
