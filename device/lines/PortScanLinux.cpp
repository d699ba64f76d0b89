/*
 * Finds serial devices by walking the tty class folder and keeping entries that have a device
 * behind them and a node in the device folder. They are sorted with USB first, then by prefix and
 * number, and the list is cut at kMaxComNumber; a port's place in it decides its COM number.
 */
#include "device/lines/PortList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace banvero {

namespace fs = std::filesystem;

namespace {

struct Found {
  bool usb;
  std::string prefix;
  long number;
  std::string name;
};

std::string ReadSmallFile(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  return text;
}

// Serial core lists every legacy port; type 0 means no UART answered there.
bool NoHardware(const fs::path& entry) {
  std::error_code error;
  // An entry without a type file counts as having hardware.
  if (!fs::exists(entry / "type", error)) return false;
  const std::string type = ReadSmallFile(entry / "type");
  return type == "0";
}

bool IsUsb(const fs::path& entry, const std::string& name) {
  // These names are enough to tell USB; for others the real device path is searched for a USB
  // part.
  if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) return true;
  std::error_code error;
  const fs::path real = fs::canonical(entry / "device", error);
  return !error && real.string().find("/usb") != std::string::npos;
}

// "ttyS10" sorts after "ttyS2".
Found Describe(bool usb, const std::string& name) {
  std::size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  const std::string tail = name.substr(digits);
  // Nine digits fit a 32-bit long. Names with no number or a longer one get -1 and sort ahead of
  // numbered ones with the same prefix.
  const long number = tail.empty() || tail.size() > 9 ? -1 : std::stol(tail);
  return {usb, name.substr(0, digits), number, name};
}

}  // namespace

std::vector<std::string> ScanSerialPorts(const std::string& classFolder, const std::string& deviceFolder) {
  std::vector<Found> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(classFolder, error)) {
    const std::string name = entry.path().filename().string();
    std::error_code probe;
    // Virtual terminals have no device link and drop out here.
    if (!fs::exists(entry.path() / "device", probe) || NoHardware(entry.path())) continue;
    if (!fs::exists(fs::path(deviceFolder) / name, probe)) continue;
    found.push_back(Describe(IsUsb(entry.path(), name), name));
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    // false sorts before true, so the negated flag puts USB ports first.
    return std::make_tuple(!a.usb, a.prefix, a.number, a.name) < std::make_tuple(!b.usb, b.prefix, b.number, b.name);
  });
  std::vector<std::string> paths;
  for (const Found& port : found) {
    if (paths.size() == static_cast<std::size_t>(kMaxComNumber)) break;
    paths.push_back((fs::path(deviceFolder) / port.name).string());
  }
  return paths;
}

const std::vector<std::string>& PresentPorts() {
  // Scanned once on first use; a port plugged in later does not shift the COM numbers of a running
  // process.
  static const std::vector<std::string> present = ScanSerialPorts();
  return present;
}

}  // namespace banvero
