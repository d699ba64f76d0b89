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

}  // namespace banvero
