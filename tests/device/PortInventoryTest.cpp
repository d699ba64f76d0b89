// The serial ports as `ports` lists them, from a sysfs, /dev and udev tree
// laid out in a temp folder: COM numbers, adapters from udev or from the USB
// device's own attributes, stable names, and the settings' mappings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/SettingsSource.h"
#include "device/lines/PortInventory.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are created first, so callers can name a file anywhere in the tree. The
// temporary stream closes at the end of its statement, so the text is on disk before the lister
// reads it.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Each test runs on its own fixture object, so SetUp lays out a new tree and ports added by one
// test never show up in another.
class PortTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.Path();
    // The order matters: tty class, device nodes, udev records.
    folders_ = {(root_ / "sys/class/tty").string(), (root_ / "dev").string(), (root_ / "udev").string()};
    // An FTDI-like adapter known only to sysfs, two levels above its tty.
    const fs::path usb = root_ / "sys/devices/usb1/1-1";
    Write(usb / "idVendor", "0403\n");
    Write(usb / "idProduct", "6001\n");
    Write(usb / "manufacturer", "Maker\n");
    Write(usb / "product", "Adapter\n");
    Write(usb / "serial", "A1B2\n");
    fs::create_directories(usb / "1-1:1.0/ttyUSB0");
    fs::create_directories(root_ / "sys/bus/usb-serial/drivers/ftdi_sio");
    // The expected driver name "ftdi_sio" is the last part of this link's target, not the content
    // of a file.
    fs::create_directory_symlink(root_ / "sys/bus/usb-serial/drivers/ftdi_sio", usb / "1-1:1.0/ttyUSB0/driver");
    // No udev record c188:0 exists in this tree, so what is expected of ttyUSB0 can come only from
    // the attribute files above.
    Tty("ttyUSB0", usb / "1-1:1.0/ttyUSB0", "188:0");
    // An adapter udev knows.
    fs::create_directories(root_ / "sys/devices/usb2/2-1/2-1:1.0/ttyUSB1");
    // This device gets no idVendor or similar file, so what is expected of ttyUSB1 can come only
    // from its udev record.
    Tty("ttyUSB1", root_ / "sys/devices/usb2/2-1/2-1:1.0/ttyUSB1", "188:1");
    // The record's name is "c" plus the numbers in the tty's dev file. The S: and G: lines and the
    // E: line with an empty key are noise that must not upset the properties around them.
    Write(root_ / "udev/c188:1",
          "S:serial/by-id/x\nE:ID_VENDOR=Other\nE:ID_MODEL=Cable\nE:ID_VENDOR_ID=067b\nE:ID_MODEL_ID=2303\n"
          "E:ID_SERIAL_SHORT=XYZ\nE:=broken\nG:systemd\n");
    // Legacy ports: one with a UART, one without.
    for (const char* name : {"ttyS0", "ttyS1"}) {
      fs::create_directories(root_ / "sys/devices/platform/serial8250" / name);
      // Both legacy ports share 4:64. There is no record c4:64, so neither gets a description from
      // udev.
      Tty(name, root_ / "sys/devices/platform/serial8250" / name, "4:64");
    }
    Write(root_ / "sys/class/tty/ttyS0/type", "0\n");
    Write(root_ / "sys/class/tty/ttyS1/type", "4\n");
    // A terminal that is no serial port.
    fs::create_directories(root_ / "sys/class/tty/tty1");
    // tty1 has a node but no device link in its class entry, so a node alone must not get a
    // terminal listed.
    Write(root_ / "dev/tty1", "");
    fs::create_directories(root_ / "dev/serial/by-id");
    // The target is relative to by-id, so ../../ttyUSB0 leads to dev/ttyUSB0. The lister has to
    // resolve it to match the link to its port.
    fs::create_symlink("../../ttyUSB0", root_ / "dev/serial/by-id/usb-Maker_Adapter_A1B2-if00-port0");
  }
  // Lays out the three things a port is found by: the device link, the dev file with its numbers
  // and a node. The node is a plain empty file, so listing has to work without opening it as a
  // terminal.
  void Tty(const std::string& name, const fs::path& device, const std::string& numbers) {
    const fs::path entry = root_ / "sys/class/tty" / name;
    fs::create_directories(entry);
    fs::create_directory_symlink(device, entry / "device");
    Write(entry / "dev", numbers + "\n");
    Write(root_ / "dev" / name, "");
  }

  test::TempDir dir_;
  fs::path root_;
  TPortFolders folders_;
};

TEST_F(PortTree, ListsEverySerialDeviceWithItsComNumberAndWhatItIs) {
  // Five tty entries go in and three come out: ttyS0 and tty1 drop. USB adapters come before the
  // legacy port, and the COM number is the position plus one.
  const std::vector<TSerialPortInfo> ports = ListSerialPorts(folders_);
  ASSERT_EQ(ports.size(), 3u);

  EXPECT_EQ(ports[0].name, "ttyUSB0");
  EXPECT_EQ(ports[0].com, 1);
  EXPECT_EQ(ports[0].vendor, "Maker");
  EXPECT_EQ(ports[0].model, "Adapter");
  EXPECT_EQ(ports[0].vendorId, "0403");
  EXPECT_EQ(ports[0].modelId, "6001");
  EXPECT_EQ(ports[0].serial, "A1B2");
  EXPECT_EQ(ports[0].driver, "ftdi_sio");
  // The link's own path is reported, not the node it points to.
  EXPECT_EQ(ports[0].links,
            (std::vector<std::string>{(root_ / "dev/serial/by-id/usb-Maker_Adapter_A1B2-if00-port0").string()}));

  EXPECT_EQ(ports[1].name, "ttyUSB1");
  EXPECT_EQ(ports[1].com, 2);
  EXPECT_EQ(ports[1].vendor, "Other");
  EXPECT_EQ(ports[1].model, "Cable");
  EXPECT_EQ(ports[1].vendorId, "067b");
  EXPECT_EQ(ports[1].serial, "XYZ");
  // The S: line in the udev record names a link, but none exists below dev, so none is reported.
  EXPECT_TRUE(ports[1].links.empty());

  EXPECT_EQ(ports[2].name, "ttyS1") << "a legacy port without a UART is left out";
  EXPECT_EQ(ports[2].com, 3);
  EXPECT_EQ(ports[2].device, (root_ / "dev/ttyS1").string());
  EXPECT_TRUE(ports[2].vendor.empty());
}

TEST_F(PortTree, DevicesBeyondTheEighthAreListedWithoutANumber) {
  // The names run from ttyACM2 to ttyACM9, eight adapters that sort before ttyUSB0 and take COM1
  // to COM8. With the fixture's three ports that makes eleven.
  for (int i = 2; i <= 9; ++i) {
    const std::string name = "ttyACM" + std::to_string(i);
    fs::create_directories(root_ / "sys/devices/acm" / name);
    Tty(name, root_ / "sys/devices/acm" / name, "166:" + std::to_string(i));
  }
  const std::vector<TSerialPortInfo> ports = ListSerialPorts(folders_);
  ASSERT_EQ(ports.size(), 11u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(ports[i].com, static_cast<int>(i) + 1);
    EXPECT_EQ(ports[i].name, "ttyACM" + std::to_string(i + 2));
  }
  std::vector<std::string> unnumbered;
  for (std::size_t i = 8; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].com, 0);
    unnumbered.push_back(ports[i].name);
  }
  // Past the eighth port the order is by name alone, so ttyS1 now stands before the USB adapters.
  // That puts ttyUSB0 at index 9.
  EXPECT_EQ(unnumbered, (std::vector<std::string>{"ttyS1", "ttyUSB0", "ttyUSB1"}));
  EXPECT_EQ(ports[9].serial, "A1B2") << "an unnumbered port is still described";
}

TEST(PortInventory, NoTreeMeansNoPorts) {
  test::TempDir dir;
  // Folders that do not exist have to give an empty list, not an exception.
  EXPECT_TRUE(ListSerialPorts({dir.File("none"), dir.File("none"), dir.File("none")}).empty());
}

class MapSettings : public TSettingsSource {
 public:
  explicit MapSettings(std::map<std::string, std::string> ports) : ports_(std::move(ports)) {}
  std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const override {
    const auto found = ports_.find(key);
    // Only the section "Ports" is answered. The end iterator is ruled out before it is read, so an
    // unknown key gives the caller's fallback.
    return section == "Ports" && found != ports_.end() ? found->second : fallback;
  }
  int ReadInteger(const std::string&, const std::string&, int fallback) const override { return fallback; }

 private:
  std::map<std::string, std::string> ports_;
};

TEST(PortInventory, MappingsSayWhatEachNumberOpensOrWhyItCannot) {
  // One entry of each kind: a network device with an answer time, a bare path, an answer time that
  // is no number, and a number above the range.
  const MapSettings settings({{"COM2", "tcp://host:4001 answer=300"}, {"COM5", "/dev/ttyUSB3"},
                              {"COM7", "/dev/ttyS0 answer=nine"}, {"COM9", "/dev/ttyS9"}});
  const std::vector<TPortMapping> mappings = PortMappings(&settings);
  ASSERT_EQ(mappings.size(), 3u) << "COM9 is beyond the numbers";
  EXPECT_EQ(mappings[0].com, 2);
  EXPECT_EQ(mappings[0].device, "tcp://host:4001");
  EXPECT_EQ(mappings[0].answerMs, 300);
  EXPECT_EQ(mappings[1].device, "/dev/ttyUSB3");
  EXPECT_EQ(mappings[1].answerMs, 0);
  // COM7 stays in the list although "nine" cannot be read. It has an error text in place of a
  // device, so the user can be told why.
  EXPECT_TRUE(mappings[2].device.empty());
  EXPECT_FALSE(mappings[2].error.empty());
  EXPECT_TRUE(PortMappings(nullptr).empty());
}

TEST(PortInventory, UdevPropertiesComeFromItsELines) {
  // The split is at the first equals sign, so B keeps "x=y". "E:=z" has no name and "E:C" no
  // equals sign, so both are dropped, as is the S: line.
  const auto properties = ParseUdevProperties("E:A=1\nS:link\nE:B=x=y\nE:=z\nE:C\n");
  EXPECT_EQ(properties, (std::map<std::string, std::string>{{"A", "1"}, {"B", "x=y"}}));
}

}  // namespace
}  // namespace banvero
