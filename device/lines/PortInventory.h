#pragma once
// What stands behind the serial ports of this machine: each ttyS, ttyUSB and
// ttyACM device with its COM number and what udev (or sysfs) knows of it,
// and the COM numbers the settings' "Ports" section maps. Read from files
// only, so tests can lay out a tree of their own.
#include <map>
#include <string>
#include <vector>

namespace banvero {

class TSettingsSource;

struct TPortFolders {
  std::string sysClass = "/sys/class/tty";
  std::string dev = "/dev";
  std::string udevData = "/run/udev/data";
};

struct TSerialPortInfo {
  std::string name;    // "ttyUSB0"
  std::string device;  // "/dev/ttyUSB0"
  int com = 0;         // its COM number among the present ports, 0 when it has none
  std::string driver;  // the kernel driver ("ftdi_sio", "serial8250"...)
  std::string vendor;  // the adapter's maker and model, when udev or sysfs know them
  std::string model;
  std::string vendorId;
  std::string modelId;
  std::string serial;  // the adapter's serial number
  std::vector<std::string> links;  // names under DEV/serial/by-id and by-path that lead to the device
};

// The serial devices present, in COM order (USB adapters first), then those
// beyond the eight COM numbers.
std::vector<TSerialPortInfo> ListSerialPorts(const TPortFolders& folders = {});

// The "KEY=VALUE" properties of a udev database file (its "E:" lines).
std::map<std::string, std::string> ParseUdevProperties(const std::string& text);

struct TPortMapping {
  int com = 0;
  std::string entry;   // as the settings hold it
  std::string device;  // what it opens; empty with `error` when the entry is unusable
  int answerMs = 0;
  std::string error;
};

// The COM numbers the settings map, in number order.
std::vector<TPortMapping> PortMappings(const TSettingsSource* settings);

}  // namespace banvero
