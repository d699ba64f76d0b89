#pragma once
// The present serial ports on Windows, as the registry lists them under
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM (value name: the driver's
// device, data: "COMn"). Wine lists the ports it maps there too.
#include <string>
#include <utility>
#include <vector>

namespace banvero {

// (value name, string data) of one SERIALCOMM entry.
using TSerialCommEntry = std::pair<std::string, std::string>;

// The COM numbers 1..8 in the order of the value names (sorted without regard
// to ASCII letter case), at most eight; data that is not "COM" and a number in
// that range is skipped. Duplicates stay, as the registry has them.
std::vector<int> ComNumbersOf(std::vector<TSerialCommEntry> entries);

// The present list in the shape the port names resolve through (see
// PortList.h): slot n-1 holds "\\.\COMn" when COM n is present, else "".
std::vector<std::string> ComSlotsOf(const std::vector<int>& numbers);

// The entries of the registry key; empty when it is missing or unreadable.
// Windows only.
std::vector<TSerialCommEntry> ReadSerialCommEntries();

}  // namespace banvero
