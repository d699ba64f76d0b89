// The present-port list from a sysfs-like tree, and what a port name opens.
#include <gtest/gtest.h>

#include <filesystem>

#include "DeviceTestSupport.h"
#include "device/lines/PortList.h"

namespace banvero::test {
namespace {

namespace fs = std::filesystem;

// One tty class entry: a device link into `devicePath` (below the tree), an optional port type.
void AddTty(const TempDir& dir, const std::string& name, const std::string& devicePath, const std::string& type = "",
            bool node = true) {
  // The path below devices is what marks an adapter as USB: the tests put a usb folder in it for
  // those and pnp or platform for the others.
  const fs::path devices = dir.Path() / "devices" / devicePath;
  fs::create_directories(devices);
  const fs::path entry = dir.Path() / "class" / name;
  fs::create_directories(entry);
  fs::create_directory_symlink(devices, entry / "device");
  // Without a type the file is left out altogether, as for the USB adapters here, and that must
  // not hide the port.
  if (!type.empty()) dir.Write("class/" + name + "/type", type + "\n");
  fs::create_directories(dir.Path() / "dev");
  // With `node` false the class entry is complete but nothing can be opened, which is the case for
  // ttyS3.
  if (node) dir.Write("dev/" + name, "");
}

// Eight entries go in and five come out. They are created out of order, so the expected order can
// come only from the scan's own sorting.
TEST(PortList, UsbAdaptersFirstThenSortedByNumberWithoutEmptyLegacyPorts) {
  TempDir dir;
  AddTty(dir, "ttyS0", "platform/serial8250/tty0", "0");  // no UART there
  AddTty(dir, "ttyS10", "pnp/00:05", "4");
  AddTty(dir, "ttyS2", "pnp/00:04", "4");
  AddTty(dir, "ttyUSB1", "pci0000:00/usb1/1-2/1-2:1.0");
  AddTty(dir, "ttyACM0", "pci0000:00/usb2/2-1/2-1:1.0");
  AddTty(dir, "ttyXR0", "pci0000:00/usb3/3-1/3-1:1.0");  // a USB adapter with its own driver name
  AddTty(dir, "ttyS3", "pnp/00:06", "4", false);          // no device node
  fs::create_directories(dir.Path() / "class" / "tty0");  // virtual console: no device link

  const std::vector<std::string> found =
      ScanSerialPorts((dir.Path() / "class").string(), (dir.Path() / "dev").string());
  const std::string dev = (dir.Path() / "dev").string() + "/";
  // Among the legacy ports the number decides: 2 comes before 10, where a plain text sort would
  // put ttyS10 first.
  EXPECT_EQ(found, (std::vector<std::string>{dev + "ttyACM0", dev + "ttyUSB1", dev + "ttyXR0", dev + "ttyS2",
                                             dev + "ttyS10"}));
}

TEST(PortList, KeepsOnlyEightPorts) {
  TempDir dir;
  for (int i = 0; i < 11; ++i) AddTty(dir, "ttyUSB" + std::to_string(i), "usb1/port" + std::to_string(i));
  const auto found = ScanSerialPorts((dir.Path() / "class").string(), (dir.Path() / "dev").string());
  ASSERT_EQ(found.size(), 8u);
  // The eight are kept after sorting by number, which leaves ttyUSB0 to ttyUSB7. Sorted as text,
  // ttyUSB10 would follow ttyUSB1 and the last one kept would be ttyUSB6.
  EXPECT_EQ(fs::path(found.back()).filename(), "ttyUSB7");
}

TEST(PortList, PortNamesResolveThroughTheSettingsFirst) {
  // A port's place in this list is its COM number less one: COM1 is ttyUSB0 and COM2 would be
  // ttyS1.
  const std::vector<std::string> present{"/dev/ttyUSB0", "/dev/ttyS1"};
  MapSettings settings;
  settings.Set("Ports", "COM2", "tcp://server:4001");
  struct Case {
    std::string name;
    std::string device;
    TPortErrorKind error;
  };
  // COM2 shows the settings winning over the present list. COM3 is a valid number with nothing
  // behind it, so it is Missing, while COM0 and COM9 lie outside 1 to 8 and are bad names. Paths
  // and tcp addresses pass through unchanged, whether or not they are present.
  const std::vector<Case> cases = {
      {"COM1", "/dev/ttyUSB0", TPortErrorKind::None},
      {"com1", "/dev/ttyUSB0", TPortErrorKind::None},
      {"COM2", "tcp://server:4001", TPortErrorKind::None},
      {"COM3", "", TPortErrorKind::Missing},
      {"COM9", "", TPortErrorKind::BadName},
      {"COM0", "", TPortErrorKind::BadName},
      {"/dev/ttyACM3", "/dev/ttyACM3", TPortErrorKind::None},
      {"tcp://10.0.0.5:4001", "tcp://10.0.0.5:4001", TPortErrorKind::None},
      {"", "", TPortErrorKind::BadName},
  };
  for (const Case& c : cases) {
    // A new error for each case, so a kind left from the case before cannot make this one pass.
    TPortError error;
    EXPECT_EQ(ResolvePortName(c.name, &settings, present, error), c.device) << c.name;
    EXPECT_EQ(error.kind, c.error) << c.name;
  }
  EXPECT_EQ(ComDevicePath(2, nullptr, present), "/dev/ttyS1") << "without settings the present list counts";
}

TEST(PortList, ComPortNumberOpensTheMappedPseudoTerminal) {
  Pty pty;
  MapSettings settings;
  settings.Set("Ports", "COM7", pty.Path());
  TsComPort port;
  // The settings are given to the port before its path is asked for, since COM7 has no meaning
  // without them.
  port.SetPortSettings(&settings);
  port.SetComPort(pnCOM7);
  EXPECT_EQ(port.DevicePath(), pty.Path());
  // The mapped path is a pseudo terminal, so Open does its real work on a device that exists on
  // any test machine.
  EXPECT_TRUE(port.Open()) << port.LastError().detail;
}

}  // namespace
}  // namespace banvero::test
