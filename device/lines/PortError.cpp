/*
 * Builds a port error from its kind, device and detail.
 */
#include "device/lines/PortError.h"

namespace banvero {

TPortError MakePortError(TPortErrorKind kind, const std::string& device, const std::string& detail) {
  return TPortError{kind, device, detail};
}

}  // namespace banvero
