/*
 * Turns a port error into one translated status line by choosing a sentence from the error's kind.
 * Details that no translation can know, such as the holder of a line, a group name or the system's
 * own wording, are cut out of the English detail text. That ties the helpers here to the form of
 * that text: its device prefix, its quotes and the words "in use by".
 */
#include "editor/model/PortErrorText.h"

#include "core/Translation.h"

namespace banvero {

namespace {

// What follows "<device>: " in the English detail: the system's wording.
std::string SystemPart(const TPortError& error) {
  // For device "/dev/ttyUSB0" the detail "/dev/ttyUSB0: Input/output error" gives "Input/output
  // error". Without this, the device would appear twice, as PortErrorStatusText puts it in front
  // again.
  const std::string prefix = error.device + ": ";
  if (error.detail.compare(0, prefix.size(), prefix) == 0) return error.detail.substr(prefix.size());
  return error.detail;
}

// The group named in quotes in the detail of a refused open; "dialout" when there is none.
std::string GroupOf(const std::string& detail) {
  // Searches from the end, so the last quoted word counts. The test for close == 0 keeps close - 1
  // from wrapping round, and an empty pair of quotes also gives the default.
  const std::size_t close = detail.rfind('\'');
  const std::size_t open = close == std::string::npos || close == 0 ? std::string::npos : detail.rfind('\'', close - 1);
  if (open == std::string::npos || close == open + 1) return "dialout";
  return detail.substr(open + 1, close - open - 1);
}

// Fills the first marker only; a text without the marker comes back unchanged.
std::string Replace(std::string text, const std::string& marker, const std::string& value) {
  const std::size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), value);
  return text;
}

// Who holds a line, as a line lock's refusal names it ("... in use by banvero-cli (pid 42)"); "" when unnamed.
std::string HolderOf(const std::string& detail) {
  static const std::string kMarker = "in use by ";
  const std::size_t at = detail.rfind(kMarker);
  if (at == std::string::npos) return {};
  // Everything after the last marker is the holder, process number included. The fixed phrase
  // "another program" counts as unnamed, so the caller uses its translated sentence instead of
  // inserting English words.
  const std::string holder = detail.substr(at + kMarker.size());
  return holder == "another program" ? std::string() : holder;
}

bool IsComName(const std::string& device) { return device.compare(0, 3, "COM") == 0; }

std::string Reason(const TPortError& error) {
  switch (error.kind) {
    case TPortErrorKind::Missing:
      return IsComName(error.device) ? Tr("no serial port has this number (see the section [Ports] of the settings)")
                                     : Tr("no such serial port");
    case TPortErrorKind::Busy: {
      // A line lock names its holder; the device's own lock does not.
      const std::string holder = HolderOf(error.detail);
      return holder.empty() ? Tr("the port is in use by another program")
                            : Replace(Tr("the port is in use by %1"), "%1", holder);
    }
    case TPortErrorKind::NoRights:
      return Replace(Tr("no permission to open the port; add your user to the group '%1' and log in again"), "%1",
                     GroupOf(error.detail));
    case TPortErrorKind::NotSerial: return Tr("not a serial device");
    case TPortErrorKind::RateRefused: return Tr("the device does not take the bit rate of the library");
    case TPortErrorKind::Unreachable:
      return Tr("the serial server does not answer") + " (" + SystemPart(error) + ")";
    case TPortErrorKind::WrongProtocol:
      return Tr("the serial server speaks telnet; name the port rfc2217:// instead of tcp://");
    case TPortErrorKind::BadName:
      return error.device.empty() ? Tr("no port is chosen") : Tr("the port name cannot be used");
    case TPortErrorKind::Other:
    case TPortErrorKind::None: break;
  }
  // Reached by the kinds that break out of the switch; the system's wording in brackets is then
  // the only specific reason given.
  return Tr("the port cannot be opened") + " (" + SystemPart(error) + ")";
}

}  // namespace

std::string LineWaitStatusText(const std::string& line, const std::string& holder) {
  const std::string who = holder.empty() ? Tr("another program") : holder;
  return Replace(Replace(Tr("Waiting for %1: in use by %2"), "%1", line), "%2", who);
}

std::string PortErrorStatusText(const TPortError& error) {
  if (!error.Failed()) return {};
  // Without a device name the reason stands alone, so the line does not begin with a colon.
  if (error.device.empty()) return Reason(error);
  return error.device + ": " + Reason(error);
}

}  // namespace banvero
