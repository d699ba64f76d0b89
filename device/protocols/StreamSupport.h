#pragma once
// Encoding the document for a programming exchange, and its progress rule.
#include "core/Codec.h"
#include "core/TransferHooks.h"

namespace banvero {

// The command stream of the request's document; false when encoding failed.
bool EncodeRequestStream(const TProgramRequest& request, TByteStream& stream);

// The percentage reported before the stream byte at `position` goes out.
inline int StreamProgress(std::size_t position, std::size_t size) {
  return size == 0 ? 100 : static_cast<int>(((position + 1) * 100) / size);
}

}  // namespace banvero
