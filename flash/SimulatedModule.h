#pragma once
// The simulated flash module: a chip model wired to a simulated parallel
// port the way the real module board is (D0 access, D2 chip select active
// low, D3 write-protect release, D7 data to the chip, control bit 0 as the
// clock, status bit 7 the inverted data from the chip). Its memory lives in
// an image file of the chip's size, created erased (all 0xFF), and is
// written back page by page as the chip programs it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flash/At45Chip.h"
#include "flash/ImageFile.h"
#include "flash/PortBackend.h"

namespace banvero {

inline constexpr std::uint8_t kDefaultSimChip = 0x90;
// About the real chip's page erase-and-program time.
inline constexpr std::chrono::microseconds kDefaultSimBusy{15000};

enum class TSimFault { None, StopAnswering, PowerCut };

struct TSimOptions {
  std::string ImagePath;   // empty: memory only
  bool ReadOnly = false;   // the image must exist and hold a module; it is never created or written
  std::vector<std::uint8_t> Initial;  // memory only: the chip's first bytes (the rest erased)
  int ChipStatus = -1;     // -1: from the size of an existing image, else kDefaultSimChip
  std::chrono::microseconds BusyTime = kDefaultSimBusy;
  TSimFault Fault = TSimFault::None;
  std::uint64_t FaultAfter = 0;  // the fault strikes after this many port accesses
  std::int64_t CutAfterPrograms = -1;  // >= 0: the power fails after this many page programs
  std::uint16_t BaseAddress = 0x378;
};

class TSimulatedModule : public TPortBackend {
 public:
  // Null with `error` set when the image cannot be used (unreadable, wrong
  // size for the chip, unknown chip, or in use by another program).
  static std::unique_ptr<TSimulatedModule> Create(const TSimOptions& options, std::string& error);
  ~TSimulatedModule() override;

  bool Open(int& error) override;
  void Close() override {}
  bool Read(std::uint16_t port, std::uint8_t& value, int& error) override;
  bool Write(std::uint16_t port, std::uint8_t value, int& error) override;
  // The simulation has no speaker: tones are only recorded.
  bool Tone(std::uint16_t divisor) override;
  std::uint16_t BaseAddress() const override { return base_; }
  std::string Describe() const override;

  TAt45Chip& Chip() { return *chip_; }
  const std::vector<std::uint8_t>& Memory() const { return memory_; }
  std::uint64_t Accesses() const { return accesses_; }
  std::uint8_t DataRegister() const { return data_; }
  // Every data-register value written, when recording is on.
  void RecordDataWrites(bool on) { recordData_ = on; }
  const std::vector<std::uint8_t>& DataWrites() const { return dataWrites_; }
  const std::vector<std::uint16_t>& Tones() const { return tones_; }
  // The access count at which each page program took effect. The chip
  // programs a page whole when the command ends, so every cut between two
  // of these leaves the same image.
  const std::vector<std::uint64_t>& ProgramAccesses() const { return programAccesses_; }
  // Arms a fault after `accesses` more port accesses.
  void InjectFault(TSimFault fault, std::uint64_t accesses);

 private:
  TSimulatedModule() = default;
  bool LoadImage(const TSimOptions& options, std::string& error);
  bool CommitPage(int page);
  void CountAccess();
  void ApplyDataRegister(std::uint8_t value);

  std::string path_;
  std::unique_ptr<TImageFile> image_;
  std::uint16_t base_ = 0x378;
  std::vector<std::uint8_t> memory_;
  std::unique_ptr<TAt45Chip> chip_;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  std::uint64_t accesses_ = 0;
  TSimFault fault_ = TSimFault::None;
  std::uint64_t faultAt_ = 0;
  bool recordData_ = false;
  std::vector<std::uint8_t> dataWrites_;
  std::vector<std::uint16_t> tones_;
  std::vector<std::uint64_t> programAccesses_;
};

}  // namespace banvero
