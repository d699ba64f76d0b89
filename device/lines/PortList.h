#pragma once
// The present serial ports and what a port name means. COM1..COM8 are the
// serial devices found in sysfs, USB adapters first, in sorted order; the
// settings section "Ports" ("COM1" = "/dev/ttyUSB3", "tcp://host:port" or
// "rfc2217://host:port", each optionally followed by " answer=MS")
// maps a number explicitly and wins.
#include <string>
#include <vector>

#include "device/lines/PortError.h"

namespace banvero {

class TSettingsSource;

inline constexpr int kMaxComNumber = 8;

// The bounds of an answer wait given for one line or one board, in milliseconds.
inline constexpr int kMinAnswerMilliseconds = 40;
inline constexpr int kMaxAnswerMilliseconds = 5000;

// One entry of "Ports": what to open and the answer wait it asks for (0: none).
struct TPortEntry {
  std::string device;
  int answerMs = 0;
};

// Splits "DEVICE [answer=MS]"; false with `why` when an option is unknown or
// its value is not a whole number within the bounds above.
bool ParsePortEntry(const std::string& text, TPortEntry& entry, std::string& why);

// Device paths of the serial ports present, at most eight. The folders are
// parameters so tests can lay out their own tree.
std::vector<std::string> ScanSerialPorts(const std::string& classFolder = "/sys/class/tty",
                                         const std::string& deviceFolder = "/dev");

// The list found once per process (first use), as the COM menu shows it.
const std::vector<std::string>& PresentPorts();

// The number n of a name "COMn" (any letter case): 1..8, -1 for other numbers, 0 for no such name.
int ComNumberOf(const std::string& name);

// What to open for a port name: a device path, a tcp:// or rfc2217:// URL, or "COMn" mapped
// through "Ports" and then the present list. An empty result fills `error`.
std::string ResolvePortName(const std::string& name, const TSettingsSource* settings,
                            const std::vector<std::string>& present, TPortError& error);
// The same with the line's own answer wait from its "Ports" entry.
TPortEntry ResolvePortEntry(const std::string& name, const TSettingsSource* settings,
                            const std::vector<std::string>& present, TPortError& error);

// The device behind COM number n (1..8) for menus and messages, without its
// options; empty when none.
std::string ComDevicePath(int number, const TSettingsSource* settings, const std::vector<std::string>& present);

}  // namespace banvero
