#pragma once
// The backend of a real parallel port, as the platform offers one.
#include <memory>
#include <string>

#include "flash/ModuleSpec.h"
#include "flash/PortBackend.h"

namespace banvero {

// For a ppdev or raw I/O spec: its backend, or nullptr with `problem` filled
// when this platform has no such access.
std::unique_ptr<TPortBackend> MakeHardwareBackend(const TModuleSpec& spec, std::string& problem);

// False where this build cannot drive a real parallel port at all (on
// Windows port I/O needs a kernel driver, which the suite does not have).
bool HasParallelPortDriver();

}  // namespace banvero
