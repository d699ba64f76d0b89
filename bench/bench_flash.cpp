// bench-flash: storing and restoring a 4000-byte file and packing a full
// module of 528-byte pages, all through the simulated port and the bit-level
// chip driver. Prints port accesses per data byte and the time our own code
// (driver, file table and chip model) spends per port access.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "flash/ChipTable.h"
#include "flash/ImageFlash.h"
#include "flash/SerialFat.h"
#include "flash/SerialMem.h"
#include "flash/SimulatedModule.h"

using namespace banvero;

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of this thread: what our code costs, whatever else the machine runs.
double CpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

struct TMark {
  std::uint64_t accesses;
  Clock::time_point wall;
  double cpu;
};

// The table drives the module through a port that borrows it, so the
// module's counters stay readable.
class TBorrowed : public TPortBackend {
 public:
  explicit TBorrowed(TSimulatedModule& module) : module_(module) {}
  bool Open(int& error) override { return module_.Open(error); }
  void Close() override {}
  bool Read(std::uint16_t port, std::uint8_t& value, int& error) override { return module_.Read(port, value, error); }
  bool Write(std::uint16_t port, std::uint8_t value, int& error) override { return module_.Write(port, value, error); }
  bool Tone(std::uint16_t divisor) override { return module_.Tone(divisor); }
  std::uint16_t BaseAddress() const override { return module_.BaseAddress(); }
  std::string Describe() const override { return module_.Describe(); }

 private:
  TSimulatedModule& module_;
};

std::unique_ptr<TSimulatedModule> Module(int chip, std::vector<std::uint8_t> initial = {}) {
  TSimOptions options;
  options.ChipStatus = chip;
  options.BusyTime = std::chrono::microseconds(0);
  options.Initial = std::move(initial);
  std::string error;
  auto module = TSimulatedModule::Create(options, error);
  if (!module) std::fprintf(stderr, "bench-flash: %s\n", error.c_str());
  return module;
}

std::unique_ptr<TSerialFat> Table(TSimulatedModule& module) {
  return std::make_unique<TSerialFat>(
      std::make_unique<TSerialMem>(std::make_unique<TsPort>(std::make_unique<TBorrowed>(module)), false));
}

std::vector<std::uint8_t> Bytes(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) >> 3);
  return bytes;
}

TMark Mark(const TSimulatedModule& module) { return {module.Accesses(), Clock::now(), CpuSeconds()}; }

void Report(const char* name, const TSimulatedModule& module, const TMark& start, double dataBytes) {
  const double wall = std::chrono::duration<double>(Clock::now() - start.wall).count();
  const double cpu = CpuSeconds() - start.cpu;
  const double accesses = static_cast<double>(module.Accesses() - start.accesses);
  std::printf("%s_port_accesses_per_byte %.1f accesses\n", name, accesses / dataBytes);
  std::printf("%s_cpu_ns_per_port_access %.2f ns\n", name, cpu * 1e9 / accesses);
  std::printf("%s_wall_time %.3f s\n", name, wall);
}

}  // namespace

int main() {
  const std::vector<std::uint8_t> file = Bytes(4000, 1);
  auto module = Module(0x90);
  if (!module) return 1;
  auto table = Table(*module);

  TMark start = Mark(*module);
  if (table->StoreNamed(file, "BENCH.$$$", 1.0) != kFatDone) return 1;
  Report("store_4000", *module, start, 4000);

  start = Mark(*module);
  std::vector<std::uint8_t> back;
  bool crcOk = false;
  if (table->ReadFile(1.0, back, crcOk) != kFatDone || back != file || !crcOk) return 1;
  Report("restore_4000", *module, start, 4000);

  // A full module of 528-byte pages, filled quickly through the image path,
  // then its first file deleted so that packing moves everything else.
  const TChipKind& chip = *ChipForStatus(0xA8);
  TSerialFat filler(std::make_unique<TImageFlash>(chip, std::vector<std::uint8_t>()));
  std::int64_t moved = 0;
  for (unsigned n = 0; filler.FreeSize() >= 34 + 4000; ++n) {
    if (filler.StoreNamed(Bytes(4000, n), "FILL.BIN", 10.0 + n) != kFatDone) return 1;
    if (n > 0) moved += 4000 + 34;
  }
  if (filler.DeleteFile(10.0) != kFatDone) return 1;
  auto full = Module(0xA8, static_cast<TImageFlash&>(filler.Mem()).Image());
  if (!full) return 1;
  auto fullTable = Table(*full);
  start = Mark(*full);
  if (fullTable->Pack() != kFatDone) return 1;
  Report("pack_full_528", *full, start, static_cast<double>(moved));
  return 0;
}
