#include "device/lines/PortList.h"

#include <algorithm>
#include <cctype>

#include "device/lines/TcpLine.h"
#include "core/SettingsSource.h"

namespace banvero {

int ComNumberOf(const std::string& name) {
  if (name.size() < 4 || name.size() > 6) return 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  }
  int number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number >= 1 && number <= kMaxComNumber ? number : -1;
}

std::string ComDevicePath(int number, const TSettingsSource* settings, const std::vector<std::string>& present) {
  if (number < 1 || number > kMaxComNumber) return {};
  if (settings != nullptr) {
    const std::string mapped = settings->ReadString("Ports", "COM" + std::to_string(number), "");
    if (!mapped.empty()) return mapped;
  }
  const std::size_t index = static_cast<std::size_t>(number - 1);
  return index < present.size() ? present[index] : std::string();
}

std::string ResolvePortName(const std::string& name, const TSettingsSource* settings,
                            const std::vector<std::string>& present, TPortError& error) {
  error = {};
  if (name.empty()) {
    error = MakePortError(TPortErrorKind::BadName, name, "no port given");
    return {};
  }
  const int number = ComNumberOf(name);
  if (number < 0) {
    error = MakePortError(TPortErrorKind::BadName, name, name + ": COM numbers go from 1 to 8");
    return {};
  }
  if (number > 0) {
    std::string device = ComDevicePath(number, settings, present);
    if (device.empty()) {
      error = MakePortError(TPortErrorKind::Missing, name,
                            name + ": no serial port with that number (map it in section [Ports] of the settings)");
    }
    return device;
  }
  // Anything else is a device path or a tcp:// URL; opening it tells whether it is one.
  return name;
}

}  // namespace banvero
