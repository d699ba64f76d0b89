/*
 * Libraries 10 and 11 are excluded by number, double boards by their predicate.
 */
#include "device/protocols/ProtocolRules.h"

#include "core/DeviceLibrary.h"

namespace banvero {

bool ReadsHandshakeAnswer(int library) {
  return IsLibraryIndex(library) && !IsDoubleBoard(library) && library != 10 && library != 11;
}

}  // namespace banvero
