#pragma once
// A chip image in memory as flash storage: the same geometry, page-wise
// progress and address wrap-around as the chip behind the port, without the
// bit-level transfer. Used where the port path would only slow things down
// (fuzzing the file table on damaged images).
#include <cstdint>
#include <vector>

#include "flash/ChipTable.h"
#include "flash/FlashMemory.h"

namespace banvero {

class TImageFlash : public TFlashMemory {
 public:
  // `image` is resized to the chip's capacity (new bytes 0xFF).
  TImageFlash(const TChipKind& chip, std::vector<std::uint8_t> image);

  int PageSize() const override { return pageSize_; }
  int PageCount() const override { return pageCount_; }
  void DetectChip() override;
  void ForgetChip() override;
  void ReadData(std::vector<std::uint8_t>& out, int page, int offset, int count) override;
  bool WriteData(std::span<const std::uint8_t> bytes, int page, int offset) override;

  const std::vector<std::uint8_t>& Image() const { return image_; }

 private:
  std::size_t PageStart(int page) const;

  TChipKind chip_;
  std::vector<std::uint8_t> image_;
  int pageSize_ = 1;
  int pageCount_ = 0;
  bool justWritten_ = false;
};

}  // namespace banvero
