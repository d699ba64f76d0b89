/*
 * Plays the parallel port with a flash module attached, in memory or backed by an image file.
 * Create settles the chip kind, fills the memory and builds the chip; after that, Write and Read
 * translate register accesses into line levels and clock edges for it. A data bit counts only when
 * the clock rises, so the data register has to be written before that edge. CommitPage carries
 * programmed pages to the image, and the running access count decides when an injected fault
 * strikes.
 */
#include "flash/SimulatedModule.h"

#include <algorithm>
#include <cstring>

#include "flash/ModuleWiring.h"

namespace banvero {

namespace {

// The board's wiring, seen from the module's side of the port.
constexpr std::uint8_t kLineAccess = kModuleBoardWiring.Access.Mask;
constexpr std::uint8_t kLineChipSelect = kModuleBoardWiring.ChipSelect.Mask;
constexpr std::uint8_t kLineWriteProtect = kModuleBoardWiring.WriteProtect.Mask;
constexpr std::uint8_t kLineData = kModuleBoardWiring.DataToChip.Mask;
constexpr std::uint8_t kControlClock = kModuleBoardWiring.Clock.Mask;
constexpr std::uint8_t kStatusData = kModuleBoardWiring.DataFromChip.Mask;

// The size must match a chip's page size times page count exactly; the first match in the table
// wins, and null means none fits.
const TChipKind* ChipOfCapacity(std::uint64_t size) {
  int count = 0;
  const TChipKind* chips = ChipTable(count);
  for (int i = 0; i < count; ++i) {
    if (static_cast<std::uint64_t>(chips[i].PageSize) * chips[i].PageCount == size) return &chips[i];
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<TSimulatedModule> TSimulatedModule::Create(const TSimOptions& options, std::string& error) {
  std::unique_ptr<TSimulatedModule> module(new TSimulatedModule());
  module->base_ = options.BaseAddress;
  if (!module->LoadImage(options, error)) return nullptr;
  if (options.Fault != TSimFault::None) module->InjectFault(options.Fault, options.FaultAfter);
  // A negative count means no cut. The chip exists only after LoadImage has succeeded, so this
  // cannot be set earlier.
  if (options.CutAfterPrograms >= 0) {
    module->Chip().CutPowerAfterPrograms(static_cast<std::uint64_t>(options.CutAfterPrograms));
  }
  return module;
}

TSimulatedModule::~TSimulatedModule() = default;

bool TSimulatedModule::LoadImage(const TSimOptions& options, std::string& error) {
  path_ = options.ImagePath;
  std::uint64_t existingSize = 0;
  if (!path_.empty()) {
    image_ = std::make_unique<TImageFile>();
    if (!image_->Open(path_, error, options.ReadOnly)) return false;
    existingSize = image_->Size();
    // Only a writing command makes a new module of an empty file.
    if (options.ReadOnly && existingSize == 0) {
      error = "module image " + path_ + " is empty (0 bytes): it holds no module";
      return false;
    }
  }

  // A given ChipStatus wins over the image size, and the default serves only when there is
  // neither, as with a new or memory-only module.
  std::uint8_t status = kDefaultSimChip;
  if (options.ChipStatus >= 0) {
    status = static_cast<std::uint8_t>(options.ChipStatus);
  } else if (existingSize > 0) {
    const TChipKind* bySize = ChipOfCapacity(existingSize);
    if (bySize == nullptr) {
      error = "module image " + path_ + " has a size that fits no chip (" + std::to_string(existingSize) + " bytes)";
      return false;
    }
    status = bySize->Identity;
  }
  const TChipKind* kind = ChipForStatus(static_cast<std::uint8_t>(status | kStatusReady));
  // The cast above keeps only the low eight bits, so 300 would pass as 44; testing the original
  // option refuses it.
  if (options.ChipStatus > 0xFF || kind == nullptr) {
    error = "unknown chip identity " + std::to_string(options.ChipStatus);
    return false;
  }
  const std::size_t capacity = static_cast<std::size_t>(kind->PageSize) * kind->PageCount;
  if (existingSize > 0 && static_cast<std::size_t>(existingSize) != capacity) {
    error = "module image " + path_ + " has " + std::to_string(existingSize) + " bytes, the chip holds " +
            std::to_string(capacity);
    return false;
  }
  // 0xFF is the erased state of flash. Initial data covers the start and is cut at the capacity;
  // an existing image then replaces all of it, while a new image file receives it.
  memory_.assign(capacity, 0xFF);
  std::copy_n(options.Initial.begin(), std::min(options.Initial.size(), capacity), memory_.begin());
  if (image_ != nullptr) {
    const bool ok = existingSize > 0 ? image_->ReadAt(memory_.data(), capacity, 0)
                                     : image_->WriteAt(memory_.data(), capacity, 0);
    if (!ok) {
      error = "cannot " + std::string(existingSize > 0 ? "read" : "create") + " module image " + path_ + ": " +
              image_->LastError();
      return false;
    }
  }
  chip_ = std::make_unique<TAt45Chip>(static_cast<std::uint8_t>(status | kStatusReady), *kind, memory_,
                                      options.BusyTime, [this](int page) { return CommitPage(page); });
  return true;
}

// Notes the access count at which each page was programmed, then writes just that page back at its
// place: page 3 of 264 bytes goes to offset 792. Without an image there is nothing to save, which
// counts as success.
bool TSimulatedModule::CommitPage(int page) {
  programAccesses_.push_back(accesses_);
  if (image_ == nullptr) return true;
  const std::size_t size = chip_->Kind().PageSize;
  const std::size_t offset = static_cast<std::size_t>(page) * size;
  return image_->WriteAt(memory_.data() + offset, size, offset);
}

std::string TSimulatedModule::Describe() const { return "sim " + (path_.empty() ? std::string("(memory)") : path_); }

bool TSimulatedModule::Open(int& error) {
  (void)error;
  return true;
}

// The count runs from now, and that many accesses still go through. With 10 already made and 3
// given, faultAt_ is 13 and the 14th access triggers the fault.
void TSimulatedModule::InjectFault(TSimFault fault, std::uint64_t accesses) {
  fault_ = fault;
  faultAt_ = accesses_ + accesses;
}

// Read and Write call this before acting, so the access that triggers a fault already meets the
// failed chip. Clearing fault_ makes it strike once.
void TSimulatedModule::CountAccess() {
  ++accesses_;
  if (fault_ == TSimFault::None || accesses_ <= faultAt_) return;
  if (fault_ == TSimFault::PowerCut) chip_->PowerOff();
  if (fault_ == TSimFault::StopAnswering) chip_->StopAnswering();
  fault_ = TSimFault::None;
}

// The value is kept because the clock edge in Write takes its data bit from it, and Read returns
// it. Chip select is active low, so the chip is selected only with access high and select low.
void TSimulatedModule::ApplyDataRegister(std::uint8_t value) {
  data_ = value;
  if (recordData_) dataWrites_.push_back(value);
  chip_->SetWriteProtectReleased((value & kLineWriteProtect) != 0);
  // The module passes chip select through only while the access line is up.
  chip_->SetSelected((value & kLineAccess) != 0 && (value & kLineChipSelect) == 0);
}

bool TSimulatedModule::Write(std::uint16_t port, std::uint8_t value, int& error) {
  CountAccess();
  if (port == base_) {
    ApplyDataRegister(value);
    return true;
  }
  if (port == base_ + 2) {
    // Only a change of the clock bit makes an edge; writing the same level again moves no data.
    const bool was = (control_ & kControlClock) != 0;
    const bool now = (value & kControlClock) != 0;
    control_ = value;
    // Control bit 0 drives its pin inverted: setting it pulls the clock low.
    if (!was && now) chip_->ClockFalling();
    if (was && !now) chip_->ClockRising((data_ & kLineData) != 0);
    return true;
  }
  // Ports other than the data, status and control registers are refused, though the access has
  // been counted.
  error = EINVAL;
  return false;
}

bool TSimulatedModule::Read(std::uint16_t port, std::uint8_t& value, int& error) {
  CountAccess();
  if (port == base_ + 1) {
    // Status bit 7 reads the chip's output inverted.
    value = chip_->DataOut() ? 0 : kStatusData;
    return true;
  }
  if (port == base_) {
    value = data_;
    return true;
  }
  if (port == base_ + 2) {
    value = control_;
    return true;
  }
  error = EINVAL;
  return false;
}

// Nonzero divisors are recorded in order and a zero is left out; the result is false in both
// cases.
bool TSimulatedModule::Tone(std::uint16_t divisor) {
  if (divisor != 0) tones_.push_back(divisor);
  return false;
}

}  // namespace banvero
