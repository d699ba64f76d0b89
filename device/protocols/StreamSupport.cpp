/*
 * Encodes a request's commands into a stream that is emptied first, so a missing callback returns
 * false and leaves no old bytes behind.
 */
#include "device/protocols/StreamSupport.h"

namespace banvero {

bool EncodeRequestStream(const TProgramRequest& request, TByteStream& stream) {
  stream.clear();
  if (request.getCommand == nullptr || request.deviceByte == nullptr) return false;
  return EncodeCommands(request.context, request.library, request.count, request.symbolsPerLine, request.deviceByte,
                        request.getCommand, stream) == kCodecOk;
}

}  // namespace banvero
