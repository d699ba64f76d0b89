/*
 * Serves page reads and writes from a byte vector that stands in for the chip. DetectChip must
 * come first: until it copies the geometry from chip_, and again after ForgetChip, the page size
 * is 1 and both transfer methods refuse to work. They split a request at page ends, and share
 * justWritten_, so the first page read after a write reports no progress.
 */
#include "flash/ImageFlash.h"

#include <algorithm>

namespace banvero {

TImageFlash::TImageFlash(const TChipKind& chip, std::vector<std::uint8_t> image)
    : chip_(chip), image_(std::move(image)) {
  image_.resize(static_cast<std::size_t>(chip.PageSize) * chip.PageCount, 0xFF);
}

void TImageFlash::DetectChip() {
  pageSize_ = chip_.PageSize;
  pageCount_ = chip_.PageCount;
}

void TImageFlash::ForgetChip() {
  pageSize_ = 1;
  pageCount_ = 0;
}

// Page numbers beyond the chip wrap around, as the chip's address decoder does.
std::size_t TImageFlash::PageStart(int page) const {
  // The mask equals a modulo only for a power-of-two page count: with 512 pages, page 513 becomes
  // 1.
  return static_cast<std::size_t>(page & (pageCount_ - 1)) * static_cast<std::size_t>(pageSize_);
}

void TImageFlash::ReadData(std::vector<std::uint8_t>& out, int page, int offset, int count) {
  if (pageSize_ <= 1) return;
  out.clear();
  if (page < 0 || offset < 0 || offset >= pageSize_) return;
  while (count > 0) {
    const int n = std::min(count, pageSize_ - offset);
    if (!justWritten_ && OnPageProgress) OnPageProgress();
    justWritten_ = false;
    const auto start = image_.begin() + static_cast<std::ptrdiff_t>(PageStart(page) + offset);
    out.insert(out.end(), start, start + n);
    count -= n;
    // Only the first page starts inside. With 264-byte pages, offset 260 and count 10 give 4
    // bytes, then 6 from the next page's start.
    offset = 0;
    ++page;
  }
}

bool TImageFlash::WriteData(std::span<const std::uint8_t> bytes, int page, int offset) {
  if (pageSize_ <= 1 || page < 0 || offset < 0 || offset >= pageSize_) return false;
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const std::size_t n = std::min(bytes.size() - taken, static_cast<std::size_t>(pageSize_ - offset));
    if (OnPageProgress) OnPageProgress();
    justWritten_ = true;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(taken), n,
                image_.begin() + static_cast<std::ptrdiff_t>(PageStart(page) + offset));
    taken += n;
    offset = 0;
    ++page;
  }
  return true;
}

}  // namespace banvero
