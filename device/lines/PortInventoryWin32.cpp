// The serial ports of a Windows machine: the COM ports the registry lists
// as present (as the COM menu shows them). The folders are Linux's.
#include "device/lines/PortInventory.h"
#include "device/lines/PortList.h"

namespace banvero {

std::vector<TSerialPortInfo> ListSerialPorts(const TPortFolders&) {
  std::vector<TSerialPortInfo> ports;
  const std::vector<std::string>& present = PresentPorts();
  for (std::size_t i = 0; i < present.size(); ++i) {
    if (present[i].empty()) continue;
    TSerialPortInfo port;
    port.com = static_cast<int>(i) + 1;
    port.name = "COM" + std::to_string(port.com);
    port.device = present[i];
    ports.push_back(port);
  }
  return ports;
}

}  // namespace banvero
