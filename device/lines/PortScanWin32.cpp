#include "device/lines/PortList.h"
#include "device/lines/SerialCommPorts.h"

namespace banvero {

const std::vector<std::string>& PresentPorts() {
  // The ports the registry lists as present (SERIALCOMM), read once per
  // process as the COM menu shows them; slot n-1 holds \\.\COMn or "".
  static const std::vector<std::string> present = ComSlotsOf(ComNumbersOf(ReadSerialCommEntries()));
  return present;
}

}  // namespace banvero
