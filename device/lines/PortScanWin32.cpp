#include "device/lines/PortList.h"

namespace banvero {

const std::vector<std::string>& PresentPorts() {
  // Windows numbers its ports itself: COMn is the device \\.\COMn, present or not;
  // opening a missing one says so.
  static const std::vector<std::string> present = [] {
    std::vector<std::string> names;
    for (int number = 1; number <= kMaxComNumber; ++number) names.push_back("\\\\.\\COM" + std::to_string(number));
    return names;
  }();
  return present;
}

}  // namespace banvero
