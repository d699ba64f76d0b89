// The LPT table from the kernel's parport entries, and the module spec
// shared by the window's setting and the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "flash/ModuleSpec.h"
#include "flash/Vic_Res.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// A fake /proc/sys/dev/parport and /dev.
struct FakeSystem {
  // Declared first because the initialisers of proc and dev call it, and members are built in
  // declaration order.
  TempDir dir;
  std::string proc = dir.File("proc");
  std::string dev = dir.File("dev");
  // The "default" folder sits beside the port folders and must not be taken for a port. The test
  // without ports relies on it being the only entry.
  FakeSystem() {
    std::filesystem::create_directories(proc + "/default");
    std::filesystem::create_directories(dev);
  }
  // Adds one port entry. The device node is just an empty plain file, and with device false there
  // is none, so the table should keep an empty Device for that port.
  void Port(const std::string& node, const std::string& baseAddr, bool device) {
    std::filesystem::create_directories(proc + "/" + node);
    dir.Write("proc/" + node + "/base-addr", baseAddr);
    if (device) dir.Write("dev/" + node, "");
  }
  TLptTable Discover() const { return DiscoverParallelPorts(proc, dev); }
};

// Settings held in memory under "section/key", for example "Flash/Module". Only strings are looked
// up; ReadInteger ignores the map and returns the caller's default.
class MapSettings : public TSettingsSource {
 public:
  std::map<std::string, std::string> values;
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const override {
    const auto it = values.find(section + "/" + key);
    return it == values.end() ? def : it->second;
  }
  int ReadInteger(const std::string&, const std::string&, int def) const override { return def; }
};

}  // namespace

TEST(Discovery, PortsFromTheKernelInNumberOrder) {
  FakeSystem system;
  // Entered before parport0 on purpose, so that the order of the table can't come from the order
  // of creation.
  system.Port("parport1", "0x278\n", false);
  // Two addresses separated by a tab. The first counts, in decimal: 888 is 0x378.
  system.Port("parport0", "888\t1912\n", true);
  system.Port("parport12", "0x3bc\n", true);  // LPT13 is never entered
  // Neither text that is no number nor the address 65535 gives an entry, even though both ports
  // have a device node. That leaves a count of 2.
  system.Port("parport3", "garbage\n", true);
  system.Port("parport4", "65535\n", true);
  const TLptTable table = system.Discover();
  ASSERT_EQ(table.Count, 2);
  // Numbers is indexed by position from 0, while BaseAddress and Device are indexed by the LPT
  // number itself. parport0 becomes LPT1 and parport1 becomes LPT2.
  EXPECT_EQ(table.Numbers[0], 1);
  EXPECT_EQ(table.Numbers[1], 2);
  EXPECT_EQ(table.BaseAddress[1], 0x378);
  EXPECT_EQ(table.BaseAddress[2], 0x278);
  EXPECT_EQ(table.Device[1], system.dev + "/parport0");
  EXPECT_EQ(table.Device[2], "");
  // The three registers follow each other from the base of LPT1: 0x378, then +1 for status and +2
  // for control.
  const TPortNumbers ports = PortNumbersOf(table);
  EXPECT_EQ(ports.DataPort, 0x378);
  EXPECT_EQ(ports.StatusPort, 0x379);
  EXPECT_EQ(ports.ControlPort, 0x37A);

  // LPT1 has a device node here, so the default goes through that node and not through raw port
  // access.
  const TModuleSpec spec = DefaultModuleSpec(table);
  EXPECT_EQ(spec.Kind, TModuleKind::Ppdev);
  EXPECT_EQ(spec.Path, system.dev + "/parport0");
}

TEST(Discovery, NoPortsGiveLpt1At378) {
  FakeSystem system;
  // Covers a folder that holds only "default" and a folder that does not exist. Both must end in
  // the same single fallback entry.
  for (const std::string& proc : {system.proc, system.dir.File("missing")}) {
    const TLptTable table = DiscoverParallelPorts(proc, system.dev);
    ASSERT_EQ(table.Count, 1);
    EXPECT_EQ(table.Numbers[0], 1);
    EXPECT_EQ(table.BaseAddress[1], 0x378);
    // The fallback entry has no device node, so on x86 the default is raw access at its base
    // address. On other processors the kind is not checked.
    const TModuleSpec spec = DefaultModuleSpec(table);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(spec.Kind, TModuleKind::RawIo);
    EXPECT_EQ(spec.IoBase, 0x378);
#endif
  }
}

TEST(Discovery, TheFirstFindOfANumberWins) {
  TLptTable table;
  EXPECT_TRUE(table.Add(1, 0x378, ""));
  EXPECT_FALSE(table.Add(1, 0x278, ""));
  // The address is new in both calls, so it is the number that gets refused: 9 and 0 are outside
  // the table's range.
  EXPECT_FALSE(table.Add(9, 0x3BC, ""));
  EXPECT_FALSE(table.Add(0, 0x3BC, ""));
  EXPECT_EQ(table.Count, 1);
  EXPECT_EQ(table.BaseAddress[1], 0x378);
}

TEST(ModuleSpec, Grammar) {
  // In the expected values, -1 means that chip or busy was not given, and ioBase 0 that no port
  // was named. For a refused text only ok is compared.
  struct Case {
    std::string text;
    bool ok;
    TModuleKind kind;
    std::string path;
    int chip;
    long busy;
    int ioBase;
  };
  // Options are split off the end of the text, so a comma may belong to the path:
  // "a,b.img,busy=250" gives the path "a,b.img" and busy 250, and "a=b,c.img" is all path. An
  // unknown or wrongly capitalised option refuses the whole text. Busy is accepted at 49999 and
  // refused at 50000, and a port address must fit in 16 bits.
  const Case cases[] = {
      {"sim:/tmp/m.img", true, TModuleKind::Simulated, "/tmp/m.img", -1, -1, 0},
      {"sim:m.img,chip=0xA8", true, TModuleKind::Simulated, "m.img", 0xA8, -1, 0},
      {"sim:m.img,chip=0x9C,busy=0", true, TModuleKind::Simulated, "m.img", 0x9C, 0, 0},
      {"sim:a,b.img,busy=250", true, TModuleKind::Simulated, "a,b.img", -1, 250, 0},
      {"ppdev:/dev/parport0", true, TModuleKind::Ppdev, "/dev/parport0", -1, -1, 0},
      {"io:0x378", true, TModuleKind::RawIo, "", -1, -1, 0x378},
      {"io:888", true, TModuleKind::RawIo, "", -1, -1, 0x378},
      {"none", true, TModuleKind::None, "", -1, -1, 0},
      {"sim:", false, TModuleKind::None, "", -1, -1, 0},
      {"sim:m.img,chip=0x18", false, TModuleKind::None, "", -1, -1, 0},
      {"sim:m.img,chip=banana", false, TModuleKind::None, "", -1, -1, 0},
      {"sim:m.img,busy=-1", false, TModuleKind::None, "", -1, -1, 0},
      {"sim:m.img,busy=49999", true, TModuleKind::Simulated, "m.img", -1, 49999, 0},
      {"sim:m.img,busy=50000", false, TModuleKind::None, "", -1, -1, 0},
      {"sim:m.img,busy=1000000", false, TModuleKind::None, "", -1, -1, 0},
      {"sim:IMAGE,unknown=1", false, TModuleKind::None, "", -1, -1, 0},
      {"sim:m.img,Chip=0x90", false, TModuleKind::None, "", -1, -1, 0},
      {"sim:m.img,cut-after=3,busy=0", true, TModuleKind::Simulated, "m.img", -1, 0, 0},
      {"sim:a=b,c.img", true, TModuleKind::Simulated, "a=b,c.img", -1, -1, 0},
      {"ppdev:", false, TModuleKind::None, "", -1, -1, 0},
      {"io:0x10000", false, TModuleKind::None, "", -1, -1, 0},
      {"io:378h", false, TModuleKind::None, "", -1, -1, 0},
      {"lpt1", false, TModuleKind::None, "", -1, -1, 0},
  };
  for (const Case& c : cases) {
    TModuleSpec spec;
    std::string error;
    ASSERT_EQ(ParseModuleSpec(c.text, spec, error), c.ok) << c.text << ": " << error;
    // A refusal must come with a message for the user. The fields of spec are not looked at after
    // one.
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(spec.Kind, c.kind) << c.text;
    EXPECT_EQ(spec.Path, c.path) << c.text;
    EXPECT_EQ(spec.Chip, c.chip) << c.text;
    EXPECT_EQ(spec.BusyMicros, c.busy) << c.text;
    EXPECT_EQ(spec.IoBase, c.ioBase) << c.text;
  }
}

TEST(ModuleSpec, SettingChoosesTheModule) {
  MapSettings settings;
  settings.values["Flash/Module"] = "sim:x.img,chip=0x88";
  TModuleSpec spec;
  std::string error;
  ASSERT_TRUE(ModuleSpecFromSettings(&settings, spec, error));
  EXPECT_EQ(spec.Kind, TModuleKind::Simulated);
  EXPECT_EQ(spec.Chip, 0x88);
  // The same spec and error are used again, and the message has to quote the refused value.
  settings.values["Flash/Module"] = "parallel";
  EXPECT_FALSE(ModuleSpecFromSettings(&settings, spec, error));
  EXPECT_NE(error.find("parallel"), std::string::npos);
}

TEST(ModuleSpec, SimulatedImageOpensCreatesAndRefuses) {
  TempDir dir;
  struct Case {
    std::string spec;
    std::string existing;  // bytes of an existing image, or none
    bool opens;
    int pageCount;
  };
  // Without a chip option a new image gets 1024 pages, and with 0xB0 it gets 8192. The other two
  // exist beforehand with sizes that must be refused: 1000 bytes, and 264 * 512 = 135168 bytes
  // together with chip 0x90.
  const Case cases[] = {
      {"sim:" + dir.File("new.img"), "", true, 1024},
      {"sim:" + dir.File("big.img") + ",chip=0xB0", "", true, 8192},
      {"sim:" + dir.File("odd.img"), std::string(1000, '\xFF'), false, 0},
      {"sim:" + dir.File("small.img") + ",chip=0x90", std::string(264 * 512, '\xFF'), false, 0},
  };
  for (const Case& c : cases) {
    // Cuts the path out between "sim:" (4 characters) and the first comma. Without a comma, find
    // gives npos, and the still huge length makes substr run to the end. This needs a temporary
    // folder whose path has no comma.
    if (!c.existing.empty()) dir.Write(c.spec.substr(4, c.spec.find(',') - 4), c.existing);
    TModuleSpec spec;
    std::string error;
    ASSERT_TRUE(ParseModuleSpec(c.spec, spec, error)) << error;
    // Lives for one pass only, so big.img is no longer held when it is opened again after the
    // loop.
    TOpenedModule module = OpenFlashModule(spec, false);
    EXPECT_EQ(!module.DriverFailed, c.opens) << c.spec;
    // Table can be used even after a failed opening; it then reports 0 pages.
    EXPECT_EQ(module.Table->Mem().PageCount(), c.pageCount) << c.spec;
    if (!c.opens) {
      EXPECT_FALSE(module.Problem.empty()) << c.spec;
    }
  }
  // A created image has the chip's size, and its size names the chip next time.
  EXPECT_EQ(std::filesystem::file_size(dir.File("big.img")), 528u * 8192u);
  TModuleSpec spec;
  std::string error;
  ASSERT_TRUE(ParseModuleSpec("sim:" + dir.File("big.img"), spec, error));
  EXPECT_EQ(OpenFlashModule(spec, false).Table->Mem().PageSize(), 528);
}

TEST(ModuleSpec, ImageInUseIsRefused) {
  TempDir dir;
  TModuleSpec spec;
  std::string error;
  ASSERT_TRUE(ParseModuleSpec("sim:" + dir.File("m.img") + ",busy=0", spec, error));
  // Has to stay alive until the second opening has been tried, since it is what keeps the image in
  // use.
  TOpenedModule first = OpenFlashModule(spec, false);
  ASSERT_FALSE(first.DriverFailed);
  TOpenedModule second = OpenFlashModule(spec, false);
  EXPECT_TRUE(second.DriverFailed);
  EXPECT_NE(second.Problem.find("in use"), std::string::npos);
  EXPECT_FALSE(second.Table->HasModule());
}
