// The serial flash chip over the simulated port: chip recognition, the line
// protocol, page-wise reads and writes, write protect, tones and faults.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FlashFixture.h"
#include "flash/BitBangSerial.h"
#include "flash/ChipTable.h"
#include "flash/PpdevBackend.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

// The simulated chip is set up by its status byte, and the geometry must follow from that byte
// alone. The last row is 0x98 with bit 2 set, which has to give the same chip as 0x98.
TEST(SerialMem, RecognisesEveryChipByItsStatus) {
  struct Case {
    int chip;
    int pageSize;
    int pageCount;
  };
  const Case cases[] = {{0x88, 264, 512},  {0x90, 264, 1024}, {0x98, 264, 2048}, {0xA0, 264, 4096},
                        {0xA8, 528, 4096}, {0xB0, 528, 8192}, {0x9C, 264, 2048}};
  for (const Case& c : cases) {
    auto module = MakeModule(c.chip);
    auto mem = MakeMem(*module);
    mem->DetectChip();
    EXPECT_EQ(mem->PageSize(), c.pageSize) << std::hex << c.chip;
    EXPECT_EQ(mem->PageCount(), c.pageCount) << std::hex << c.chip;
    // Bit 7 says ready, and bits 2 to 5 come from the chip's own code.
    EXPECT_EQ(mem->ReadStatus(), 0x80 | (c.chip & 0x3C)) << std::hex << c.chip;
  }
}

// 0x9C without bit 2 is 0x98, the chip with 2048 pages. 0x18 is the same code with the ready bit
// clear, so its other bits must not be used.
TEST(SerialMem, StatusTableLeavesOutBitTwoAndNotReady) {
  ASSERT_NE(ChipForStatus(0x9C), nullptr);
  EXPECT_EQ(ChipForStatus(0x9C)->PageCount, 2048);
  EXPECT_EQ(ChipForStatus(0x18), nullptr);  // not ready: no chip
  EXPECT_EQ(ChipForStatus(0xFF), nullptr);
  EXPECT_EQ(ChipForStatus(0x00), nullptr);
}

// Detection during a running program must not guess from a status that says busy. The chip is then
// taken as absent, with no pages and a page size of 1, which can still be divided by.
TEST(SerialMem, BusyChipIsNotRecognised) {
  auto module = MakeModule(0x90, "", std::chrono::milliseconds(500));
  auto mem = MakeMem(*module);
  mem->DetectChip();
  mem->PageBuffer().assign(264, 0x11);
  mem->ProgramPage(300);  // times out after 50 ms: the chip stays busy for 500
  mem->DetectChip();
  EXPECT_EQ(mem->PageCount(), 0);
  EXPECT_EQ(mem->PageSize(), 1);
}

// A value of 6 means bits 1 and 2 are high and the rest low, among them D3 for write protect and
// D7 for data. The tones are timer divisors, 1356 for 880 Hz and 2712 for 440 Hz: creation plays
// the high one first, and destruction plays them in reverse.
TEST(SerialMem, CreationLeavesTheDataRegisterAtSixAndPlaysTheTones) {
  auto module = MakeModule();
  {
    auto mem = MakeMem(*module, true);
    EXPECT_EQ(module->DataRegister(), 6);
    EXPECT_EQ(module->Tones(), (std::vector<std::uint16_t>{1356, 2712}));
  }
  EXPECT_EQ(module->Tones(), (std::vector<std::uint16_t>{1356, 2712, 2712, 1356}));
  EXPECT_EQ(module->DataRegister(), 6);
}

// The last state of each line is remembered, and a port write happens only for a real change. The
// value 0x86 is the resting 6 with D7 added. The second byte begins with D7 still high from the
// first, so its four zero bits cost one write and its four one bits another.
TEST(SerialMem, LinesAreWrittenOnlyWhenTheyChange) {
  auto module = MakeModule();
  auto mem = MakeMem(*module);
  module->RecordDataWrites(true);
  mem->SendByte(0xFF);  // D7 rises once, then stays
  EXPECT_EQ(module->DataWrites(), (std::vector<std::uint8_t>{0x86}));
  mem->SendByte(0x0F);  // falls, then rises again
  EXPECT_EQ(module->DataWrites(), (std::vector<std::uint8_t>{0x86, 0x06, 0x86}));
  const std::uint64_t before = module->Accesses();
  mem->SetChipSelect(1);  // already deselected
  mem->SetAccess(0);
  EXPECT_EQ(module->Accesses(), before);
}

// Ten bytes from offset 260 put 4 into page 40 and 6 into page 41. The chip programs whole pages,
// so each of the two has to be read, changed in the buffer and programmed, or the bytes around the
// new ones would be lost.
TEST(SerialMem, WriteAcrossAPageEndKeepsTheRestOfBothPages) {
  auto module = MakeModule();
  auto mem = MakeMem(*module);
  mem->DetectChip();
  const std::vector<std::uint8_t> old = Pattern(2 * 264, 3);
  ASSERT_TRUE(mem->WriteData(old, 40, 0));
  // Counted from here, because filling the two pages above already programmed the chip.
  const int programsBefore = static_cast<int>(module->Chip().Programs().size());
  const int readsBefore = module->Chip().CommandCount(0x52);

  const std::vector<std::uint8_t> ten = Pattern(10, 200);
  ASSERT_TRUE(mem->WriteData(ten, 40, 260));

  std::vector<std::uint8_t> expected = old;
  std::copy(ten.begin(), ten.end(), expected.begin() + 260);
  EXPECT_EQ(Slice(module->Memory(), 40 * 264, 2 * 264), expected);
  const auto& programs = module->Chip().Programs();
  ASSERT_EQ(programs.size(), static_cast<std::size_t>(programsBefore + 2));
  EXPECT_EQ(programs[programsBefore].Page, 40);
  EXPECT_EQ(programs[programsBefore + 1].Page, 41);
  EXPECT_EQ(module->Chip().CommandCount(0x52) - readsBefore, 2);  // one read per partial page

  std::vector<std::uint8_t> back;
  // Starts two bytes before the change and ends two bytes after it, and crosses the page end on
  // the way.
  mem->ReadData(back, 40, 258, 14);
  EXPECT_EQ(back, Slice(expected, 258, 14));
}

// When all 264 bytes are replaced there is nothing to keep, so the read that a partial page needs
// is left out.
TEST(SerialMem, WholePageIsProgrammedWithoutReadingItFirst) {
  auto module = MakeModule();
  auto mem = MakeMem(*module);
  mem->DetectChip();
  ASSERT_TRUE(mem->WriteData(Pattern(264, 9), 300, 0));
  EXPECT_EQ(module->Chip().CommandCount(0x52), 0);
  EXPECT_EQ(module->Chip().CommandCount(0x84), 1);  // the buffer, then the program command
  EXPECT_EQ(module->Chip().CommandCount(0x82), 1);
  EXPECT_EQ(Slice(module->Memory(), 300 * 264, 264), Pattern(264, 9));
}

// Writing nothing succeeds without a single port access, so callers need no check of their own for
// empty data.
TEST(SerialMem, EmptyWriteTouchesNothing) {
  auto module = MakeModule();
  auto mem = MakeMem(*module);
  mem->DetectChip();
  const std::uint64_t before = module->Accesses();
  EXPECT_TRUE(mem->WriteData({}, 5, 17));
  EXPECT_EQ(module->Accesses(), before);
}

TEST(SerialMem, PageProgressOncePerPageButNotRightAfterAWrite) {
  auto module = MakeModule();
  auto mem = MakeMem(*module);
  mem->DetectChip();
  int pages = 0;
  mem->OnPageProgress = [&] { ++pages; };
  ASSERT_TRUE(mem->WriteData(Pattern(600, 1), 10, 100));  // 164 + 264 + 172: three pages
  EXPECT_EQ(pages, 3);
  std::vector<std::uint8_t> back;
  mem->ReadData(back, 10, 100, 600);  // the first page follows the write: no event
  EXPECT_EQ(pages, 5);
  EXPECT_EQ(back, Pattern(600, 1));
  // The skipped event is used up by the read before. This page counts again, although it is the
  // first of its call.
  mem->ReadData(back, 10, 0, 10);
  EXPECT_EQ(pages, 6);
}

// Pages 0 to 255 are guarded by the write-protect line, so programming one of them has to lift it
// for the duration. From page 256 on the line is left alone. Afterwards D3 must be low again, as
// it is at rest.
TEST(SerialMem, WriteProtectIsReleasedOnlyBelowPage256) {
  auto module = MakeModule();
  auto mem = MakeMem(*module);
  mem->DetectChip();
  ASSERT_TRUE(mem->WriteData(Pattern(264, 1), 255, 0));
  ASSERT_TRUE(mem->WriteData(Pattern(264, 2), 256, 0));
  const auto& programs = module->Chip().Programs();
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_TRUE(programs[0].WriteProtectReleased);
  EXPECT_FALSE(programs[1].WriteProtectReleased);
  EXPECT_TRUE(programs[0].Programmed && programs[1].Programmed);
  EXPECT_EQ(module->DataRegister() & 0x08, 0);  // released again afterwards
}

// Sends the program command without lifting write protect and shows that the simulated chip
// refuses it. Without this, the test above could pass on a simulation that ignores the line.
TEST(SerialMem, ChipKeepsLowPagesWhileWriteProtectIsHeld) {
  auto module = MakeModule();
  auto mem = MakeMem(*module);
  mem->DetectChip();
  mem->PageBuffer().assign(264, 0x42);
  // The program command by hand, without releasing D3.
  mem->SetAccess(1);
  mem->WriteBuffer(0, 264);
  mem->SetChipSelect(0);
  // With 264-byte pages the page number sits above nine offset bits: 10 * 512 = 0x1400, sent as 00
  // 14 00 with the high byte first.
  for (std::uint8_t byte : {0x82, 0x00, 0x14, 0x00}) mem->SendByte(byte);  // page 10
  for (int i = 0; i < 264; ++i) mem->SendByte(0x42);
  // Deselecting the chip ends the command, and only then is the page programmed or refused.
  mem->SetChipSelect(1);
  ASSERT_EQ(module->Chip().Programs().size(), 1u);
  EXPECT_FALSE(module->Chip().Programs()[0].Programmed);
  EXPECT_EQ(Slice(module->Memory(), 10 * 264, 264), std::vector<std::uint8_t>(264, 0xFF));
}

// Offsets up to 527 need ten bits, so the page number has to move up by one bit compared with the
// smaller chips. If it did not, neighbouring pages would overwrite each other. The read takes 8
// bytes from page 1001 and 12 from page 1002.
TEST(SerialMem, LargePageChipsKeepEveryPageApart) {
  auto module = MakeModule(0xA8);
  auto mem = MakeMem(*module);
  mem->DetectChip();
  ASSERT_EQ(mem->PageSize(), 528);
  const std::vector<std::uint8_t> data = Pattern(4 * 528, 77);
  ASSERT_TRUE(mem->WriteData(data, 1000, 0));
  EXPECT_EQ(Slice(module->Memory(), 1000 * 528, 4 * 528), data);
  std::vector<std::uint8_t> back;
  mem->ReadData(back, 1001, 520, 20);  // offsets above 511 need the tenth offset bit
  EXPECT_EQ(back, Slice(data, 528 + 520, 20));
}

TEST(SerialMem, ModuleThatStopsAnsweringFailsTheWrite) {
  auto module = MakeModule();
  auto mem = MakeMem(*module);
  mem->DetectChip();
  module->InjectFault(TSimFault::StopAnswering, 0);
  const auto start = std::chrono::steady_clock::now();
  // The write must give up by itself, but not before the chip has had its full 50 ms to become
  // ready.
  EXPECT_FALSE(mem->WriteData(Pattern(264, 5), 400, 0));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

namespace {

// A module whose program is stopped for a while (as by SIGSTOP, or a
// machine under load) in the middle of the first status read that finds
// the chip busy.
class TPausedWhileBusy : public TBorrowedModule {
 public:
  TPausedWhileBusy(TSimulatedModule& module, std::chrono::milliseconds pause)
      : TBorrowedModule(module), module_(module), pause_(pause) {}
  // Reads first and sleeps afterwards, so the caller receives a busy status that is long out of
  // date. It does this once, and only for the status register at the base address plus 1.
  bool Read(std::uint16_t port, std::uint8_t& value, int& error) override {
    const bool read = TBorrowedModule::Read(port, value, error);
    if (!paused_ && port == module_.BaseAddress() + 1 && module_.Chip().Busy()) {
      paused_ = true;
      std::this_thread::sleep_for(pause_);
    }
    return read;
  }
  bool Paused() const { return paused_; }

 private:
  TSimulatedModule& module_;
  std::chrono::milliseconds pause_;
  bool paused_ = false;
};

}  // namespace

// The chip needs 20 ms, but both pauses are longer than the 50 ms limit. When the program goes on,
// the time is up and the last status it holds still says busy, although the chip has long
// finished. The wait must therefore look at the chip once more before it gives up.
TEST(SerialMem, APausedProgramDoesNotTakeTheChipForDead) {
  for (const auto pause : {std::chrono::milliseconds(100), std::chrono::milliseconds(400)}) {
    auto module = MakeModule(0x90, "", std::chrono::microseconds(20000));
    auto backend = std::make_unique<TPausedWhileBusy>(*module, pause);
    // Taken before the backend is moved into the port. The pointer stays valid because mem, which
    // now owns the backend, lives to the end of the loop body.
    TPausedWhileBusy* paused = backend.get();
    TSerialMem mem(std::make_unique<TsPort>(std::move(backend)), false);
    mem.DetectChip();
    EXPECT_TRUE(mem.WriteData(Pattern(264, 5), 400, 0)) << pause.count();
    // Makes sure the pause really happened; without it the write would succeed and prove nothing.
    EXPECT_TRUE(paused->Paused()) << pause.count();
    EXPECT_EQ(Slice(module->Memory(), 400 * 264, 264), Pattern(264, 5)) << pause.count();
  }
}

// Each page keeps the chip busy until 5 ms before the limit. Two pages together take far longer
// than one timeout, so the time has to be counted anew for each page.
TEST(SerialMem, AChipBusyAlmostTheWholeTimeoutIsWaitedFor) {
  auto module = MakeModule(0x90, "", kChipReadyTimeout - std::chrono::milliseconds(5));
  auto mem = MakeMem(*module);
  mem->DetectChip();
  EXPECT_TRUE(mem->WriteData(Pattern(264 * 2, 6), 400, 0));
  EXPECT_EQ(Slice(module->Memory(), 400 * 264, 264 * 2), Pattern(264 * 2, 6));
}

// The ready bit alone cannot be relied on: without power the line reads 0xFF, in which that bit is
// set. The write must notice that no known chip answers and report failure.
TEST(SerialMem, ModuleWithoutPowerFailsTheWriteInsteadOfLookingReady) {
  auto module = MakeModule();
  auto mem = MakeMem(*module);
  mem->DetectChip();
  module->InjectFault(TSimFault::PowerCut, 0);
  EXPECT_EQ(mem->ReadStatus(), 0xFF);  // a floating line reads as ready
  EXPECT_FALSE(mem->WriteData(Pattern(264, 5), 400, 0));
  EXPECT_EQ(Slice(module->Memory(), 400 * 264, 264), std::vector<std::uint8_t>(264, 0xFF));
}

TEST(SerialMem, ClosedPortReadsNoChip) {
  TSerialMem mem(std::make_unique<TsPort>(nullptr), true);
  EXPECT_FALSE(mem.Port().Opened());
  mem.DetectChip();
  EXPECT_EQ(mem.PageCount(), 0);
  EXPECT_EQ(mem.PageSize(), 1);
  EXPECT_FALSE(mem.WriteData(Pattern(4, 1), 0, 0));
  // Given two bytes beforehand, so a read that resized or cleared the vector would show.
  std::vector<std::uint8_t> out{1, 2};
  mem.ReadData(out, 0, 0, 4);
  EXPECT_EQ(out.size(), 2u);  // untouched
}

// Zero is also a value a real register can hold, so a caller has to ask IoSucceeded or LastError
// to tell a failed read from a true zero.
TEST(Port, ClosedPortReturnsZeroAndInvalidHandle) {
  TsPort port(nullptr);
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.ReadPort(0x379), 0);
  EXPECT_FALSE(port.IoSucceeded());
  EXPECT_EQ(port.LastError(), kPortClosedError);
  port.WritePort(0x378, 0x55);
  EXPECT_EQ(port.LastError(), kPortClosedError);
}

TEST(Port, PpdevOnSomethingThatIsNoPortDoesNotOpen) {
  TempDir dir;
  const std::string plainFile = dir.Write("parport0", "x");
  struct Case {
    std::string device;
    int error;
  };
  // A missing device keeps the system's own ENOENT. The plain file exists but is no parallel port,
  // which is reported as ENODEV.
  for (const Case& c : {Case{dir.File("missing"), ENOENT}, Case{plainFile, ENODEV}}) {
    TsPort port(std::make_unique<TPpdevBackend>(c.device, 0x378));
    EXPECT_FALSE(port.Open()) << c.device;
    EXPECT_FALSE(port.Opened());
    EXPECT_EQ(port.LastError(), c.error) << c.device;
    EXPECT_EQ(port.ReadPort(0x379), 0);
    // The read on the closed port replaces the error from Open, so the reason for a failed Open
    // must be fetched before any further access.
    EXPECT_EQ(port.LastError(), kPortClosedError);
  }
}

// A divisor is the PC timer's clock of about 1193182 Hz divided by the pitch and rounded: 1193182
// / 880 = 1355.9 gives 1356, and 1193182 / 440 = 2711.8 gives 2712.
TEST(Port, ToneDivisors) {
  EXPECT_EQ(TsPort::ToneDivisor(880), 1356);
  EXPECT_EQ(TsPort::ToneDivisor(440), 2712);
}

namespace {

// A port that records every register write and answers status reads from a
// queue of bits: enough to see what a wiring puts on which pin.
class RecordingPort : public TPortBackend {
 public:
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
  std::vector<std::uint8_t> statusReads;  // answered in turn
  std::size_t nextStatus = 0;

  bool Open(int&) override { return true; }
  void Close() override {}
  bool Read(std::uint16_t, std::uint8_t& value, int&) override {
    // Once the queue is used up, further reads return 0 and still count as successful.
    value = nextStatus < statusReads.size() ? statusReads[nextStatus++] : 0;
    return true;
  }
  bool Write(std::uint16_t port, std::uint8_t value, int&) override {
    writes.emplace_back(port, value);
    return true;
  }
  bool Tone(std::uint16_t) override { return true; }
  std::uint16_t BaseAddress() const override { return 0x278; }
  std::string Describe() const override { return "recording port"; }
};

}  // namespace

TEST(BitBangSerial, FollowsAnyWiring) {
  // An adapter with the clock on control bit 1 (inverted), select on D4,
  // data to the chip on D6 and data from it on status bit 5, not inverted.
  const TModuleWiring wiring{
      .Clock = {TPortRegister::Control, 0x02, true},
      .ChipSelect = {TPortRegister::Data, 0x10, false},
      .WriteProtect = {TPortRegister::Data, 0x20, false},
      .Access = {TPortRegister::Data, 0x01, false},
      .DataToChip = {TPortRegister::Data, 0x40, false},
      .DataFromChip = {TPortRegister::Status, 0x20, false},
  };
  // The port takes ownership of the recorder, and this plain pointer is kept to look into it. It
  // may be used only as long as the port exists.
  auto* recorder = new RecordingPort;
  TsPort port{std::unique_ptr<TPortBackend>(recorder)};
  ASSERT_TRUE(port.Open());
  const TPortNumbers ports = port.Numbers();
  TBitBangSerial serial(port, wiring);
  serial.WriteLines();
  serial.SetChipSelect(0);
  // Drops the writes that set up the lines and selected the chip, so the list below holds the one
  // byte alone.
  recorder->writes.clear();

  serial.SendByte(0xA5);
  // Each bit: the data pin when it changes, then the clock pulse (inverted: 0 then 2).
  std::vector<int> sent;
  for (std::size_t i = 0; i < recorder->writes.size(); ++i) {
    const auto [at, value] = recorder->writes[i];
    if (at == ports.DataPort) {
      // Select is active low on D4, so its bit has to stay clear during the whole byte, and D6 is
      // the only data bit that may change.
      EXPECT_EQ(value & ~0x40, 0) << i;  // selected, nothing else set
      continue;
    }
    ASSERT_EQ(at, ports.ControlPort);
    // The clock is inverted on its way out, so writing 0 raises it and writing 2 lowers it again.
    EXPECT_EQ(value, 0x00);
    ASSERT_LT(i + 1, recorder->writes.size());
    EXPECT_EQ(recorder->writes[i + 1], std::make_pair(ports.ControlPort, std::uint8_t{0x02}));
    // The level of the data pin at this pulse is the last data write before it.
    int level = 0;
    // Walks back from the pulse to the nearest data write. A bit equal to the one before it causes
    // no write of its own, so that write may belong to an earlier bit. The condition counts down
    // to 0 without wrapping the unsigned index.
    for (std::size_t k = i; k-- > 0;) {
      if (recorder->writes[k].first == ports.DataPort) {
        level = (recorder->writes[k].second & 0x40) != 0;
        break;
      }
    }
    sent.push_back(level);
    // Skips the second half of the pulse, which was checked together with the first.
    ++i;
  }
  EXPECT_EQ(sent, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1}));

  // One status read is answered for each bit, and the highest bit comes first: 1, 0, 1, 1, 0, 0,
  // 0, 1 gives 0xB1.
  recorder->statusReads = {0x20, 0x00, 0x20, 0x20, 0x00, 0x00, 0x00, 0x20};
  EXPECT_EQ(serial.ReceiveByte(), 0xB1);
}
