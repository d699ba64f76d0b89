// The serial devices of a Linux machine, from sysfs, /dev and the udev
// database.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "device/lines/PortInventory.h"
#include "device/lines/PortList.h"

namespace banvero {

namespace fs = std::filesystem;

namespace {

// A larger file is treated as if it were empty.
constexpr std::size_t kLargestUdevFile = 64 * 1024;
constexpr int kUsbLevels = 6;  // from the tty up to the USB device: interface, device and a hub or two

// A file that cannot be opened gives an empty string, which the callers take as "not known".
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string SmallFile(const fs::path& file) {
  std::error_code code;
  // With an error code these calls do not throw. A failed file_size returns the largest possible
  // value, so it is refused by the same comparison.
  if (!fs::is_regular_file(file, code) || fs::file_size(file, code) > kLargestUdevFile) return {};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsSerialName(const std::string& name) {
  return name.starts_with("ttyS") || name.starts_with("ttyUSB") || name.starts_with("ttyACM");
}

std::string Value(const std::map<std::string, std::string>& properties, const char* key) {
  const auto found = properties.find(key);
  return found == properties.end() ? std::string() : found->second;
}

// udev's database names a character device "c<major>:<minor>".
void FromUdev(const TPortFolders& folders, const fs::path& entry, TSerialPortInfo& port) {
  // The attribute reads like "188:0", which leads to the database file "c188:0".
  const std::string numbers = FirstLine(entry / "dev");
  if (numbers.empty()) return;
  const auto properties = ParseUdevProperties(SmallFile(fs::path(folders.udevData) / ("c" + numbers)));
  // The name from the hardware database is preferred; the plain property fills in when that one is
  // empty.
  port.vendor = Value(properties, "ID_VENDOR_FROM_DATABASE");
  if (port.vendor.empty()) port.vendor = Value(properties, "ID_VENDOR");
  port.model = Value(properties, "ID_MODEL_FROM_DATABASE");
  if (port.model.empty()) port.model = Value(properties, "ID_MODEL");
  port.vendorId = Value(properties, "ID_VENDOR_ID");
  port.modelId = Value(properties, "ID_MODEL_ID");
  port.serial = Value(properties, "ID_SERIAL_SHORT");
}

// Without udev: the USB device's own attributes, a few folders above the tty.
void FromSysfs(const fs::path& entry, TSerialPortInfo& port) {
  std::error_code code;
  // The class entry's "device" is a link. Its real path is needed, because parent_path below has
  // to climb the device tree and not the class folder.
  fs::path folder = fs::canonical(entry / "device", code);
  if (code) return;
  // For a device at ".../1-2/1-2:1.0/ttyUSB0" the first two rounds find no idVendor and the third
  // finds it in "1-2". The level limit and the root check end the climb for ports that are not on
  // USB.
  for (int level = 0; level < kUsbLevels && !folder.empty() && folder != folder.root_path(); ++level) {
    if (fs::exists(folder / "idVendor", code)) {
      // Fields that udev has filled are kept. The climb ends at the first folder with an idVendor,
      // so a hub further up is not mistaken for the adapter.
      if (port.vendorId.empty()) port.vendorId = FirstLine(folder / "idVendor");
      if (port.modelId.empty()) port.modelId = FirstLine(folder / "idProduct");
      if (port.vendor.empty()) port.vendor = FirstLine(folder / "manufacturer");
      if (port.model.empty()) port.model = FirstLine(folder / "product");
      if (port.serial.empty()) port.serial = FirstLine(folder / "serial");
      return;
    }
    folder = folder.parent_path();
  }
}

std::string Driver(const fs::path& entry) {
  std::error_code code;
  // The last part of the link's target is the driver's name; a port without the link gets an empty
  // one.
  const fs::path driver = fs::read_symlink(entry / "device" / "driver", code);
  return code ? std::string() : driver.filename().string();
}

void AddLinks(const TPortFolders& folders, TSerialPortInfo& port) {
  std::error_code code;
  // Both sides are compared as real paths, so a relative link under by-id still matches its
  // device.
  const fs::path device = fs::canonical(port.device, code);
  if (code) return;
  for (const char* kind : {"by-id", "by-path"}) {
    const fs::path folder = fs::path(folders.dev) / "serial" / kind;
    // If the folder does not exist, the iterator made with an error code is already at its end and
    // the loop does nothing.
    for (const fs::directory_entry& link : fs::directory_iterator(folder, code)) {
      std::error_code resolved;
      if (fs::canonical(link.path(), resolved) == device && !resolved) port.links.push_back(link.path().string());
    }
  }
  // Directory order is unspecified; sorting keeps the result the same from call to call.
  std::sort(port.links.begin(), port.links.end());
}

}  // namespace

// Starts from the scan's list, whose order gives the COM numbers, then adds the remaining devices
// by name with com left at 0. The details are filled in one pass at the end, so both groups are
// treated alike.
std::vector<TSerialPortInfo> ListSerialPorts(const TPortFolders& folders) {
  const std::vector<std::string> present = ScanSerialPorts(folders.sysClass, folders.dev);
  std::vector<TSerialPortInfo> ports;
  for (std::size_t i = 0; i < present.size(); ++i) {
    TSerialPortInfo port;
    port.device = present[i];
    port.name = fs::path(present[i]).filename().string();
    port.com = static_cast<int>(i) + 1;
    ports.push_back(port);
  }
  // Devices past the eighth have no COM number but are still there to be named by path.
  std::vector<std::string> others;
  std::error_code code;
  for (const fs::directory_entry& entry : fs::directory_iterator(folders.sysClass, code)) {
    const std::string name = entry.path().filename().string();
    const std::string device = (fs::path(folders.dev) / name).string();
    // The scan builds its paths from the same folder and name, so comparing the text is enough to
    // skip ports already listed.
    if (!IsSerialName(name) || std::find(present.begin(), present.end(), device) != present.end()) continue;
    std::error_code probe;
    if (!fs::exists(entry.path() / "device", probe) || !fs::exists(device, probe)) continue;
    if (name.starts_with("ttyS") && FirstLine(entry.path() / "type") == "0") continue;  // no UART there
    others.push_back(name);
  }
  std::sort(others.begin(), others.end());
  for (const std::string& name : others) {
    TSerialPortInfo port;
    port.name = name;
    port.device = (fs::path(folders.dev) / name).string();
    ports.push_back(port);
  }
  for (TSerialPortInfo& port : ports) {
    const fs::path entry = fs::path(folders.sysClass) / port.name;
    port.driver = Driver(entry);
    // This must come before FromSysfs: it assigns its fields outright, while FromSysfs fills just
    // those still empty.
    FromUdev(folders, entry, port);
    FromSysfs(entry, port);
    AddLinks(folders, port);
  }
  return ports;
}

}  // namespace banvero
