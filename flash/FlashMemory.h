#pragma once
// Page-wise byte storage under the file table: the serial flash chip behind
// the port (TSerialMem) or, where no port is wanted, a plain chip image.
// Positions are (page, offset within the page); reads and writes cross page
// ends freely.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace banvero {

class TFlashMemory {
 public:
  virtual ~TFlashMemory() = default;

  // Page geometry of the recognised chip; PageCount 0 (and PageSize 1) when
  // there is none.
  virtual int PageSize() const = 0;
  virtual int PageCount() const = 0;
  std::int64_t Capacity() const { return static_cast<std::int64_t>(PageSize()) * PageCount(); }

  // Recognises the chip and sets the geometry.
  virtual void DetectChip() = 0;
  // Drops the chip: from now on there is no module.
  virtual void ForgetChip() = 0;

  // Replaces `out` with `count` bytes from (page, offset); nothing without a chip.
  virtual void ReadData(std::vector<std::uint8_t>& out, int page, int offset, int count) = 0;
  // Writes the bytes from (page, offset) on, keeping the rest of each page.
  // False when a page could not be programmed (the rest is then not written)
  // or there is no chip.
  virtual bool WriteData(std::span<const std::uint8_t> bytes, int page, int offset) = 0;

  // Raised once per page transferred (not for the first page of a read that
  // directly follows a write).
  std::function<void()> OnPageProgress;
};

}  // namespace banvero
