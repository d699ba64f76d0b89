#pragma once
// The serial device line of the platform the program runs on: a termios
// device on Linux, a Win32 communications device on Windows.
#include <memory>
#include <string>

#include "device/lines/SerialLine.h"

namespace banvero {

// Opens the device named by a path (/dev/ttyUSB0, \\.\COM3); nullptr with `error` filled on failure.
std::unique_ptr<TSerialLine> OpenDeviceLine(const std::string& device, TPortError& error);

}  // namespace banvero
