#pragma once
// Finds the file entries on a chip image that still stand for a whole file
// when the list no longer leads to them: the fields place the data right
// behind the entry and inside the chip, the link is 0 or a place where an
// entry fits, and the data matches the stored CRC. Nothing else is trusted.
#include <cstdint>
#include <span>
#include <vector>

#include "flash/SerialFat.h"

namespace banvero {

// The entries found, in address order; they may overlap one another (a
// stale copy of a moved file, a file whose bytes look like an entry).
std::vector<TListedFile> SearchEntries(std::span<const std::uint8_t> image, int pageSize, int pageCount);

}  // namespace banvero
