#pragma once
// Why a line could not be opened or configured: one shape for every kind of
// line. The editor shows message 0 for every kind; the detail names the device
// and what to do, so the user knows what to fix.
#include <string>

namespace banvero {

enum class TPortErrorKind {
  None,
  Missing,        // no such device, or no serial device behind the name
  Busy,           // another program holds the port
  NoRights,       // the device exists but the user may not open it
  NotSerial,      // the path is not a terminal device
  RateRefused,    // the device does not take the bit rate
  Unreachable,    // a serial server over TCP did not accept the connection
  BadName,        // the port name cannot be used (unknown COM number, bad URL)
  WrongProtocol,  // a serial server that speaks another protocol than the URL names
  Other,
};

struct TPortError {
  TPortErrorKind kind = TPortErrorKind::None;
  std::string device;  // device path or URL as opened
  std::string detail;  // one line, English, ready to print

  bool Failed() const { return kind != TPortErrorKind::None; }
};

TPortError MakePortError(TPortErrorKind kind, const std::string& device, const std::string& detail);

// The error for a failed open(2)/connect(2) errno on the device (POSIX builds;
// the Win32 line maps its system errors itself).
TPortError PortErrorFromErrno(int error, const std::string& device);

}  // namespace banvero
