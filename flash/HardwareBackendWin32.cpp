#include "flash/HardwareBackend.h"

namespace banvero {

std::unique_ptr<TPortBackend> MakeHardwareBackend(const TModuleSpec&, std::string& problem) {
  // Port I/O needs a kernel driver on Windows; this build drives simulated modules only.
  problem = "this Windows build drives simulated flash modules only (--module sim:FILE)";
  return nullptr;
}

bool HasParallelPortDriver() { return false; }

}  // namespace banvero
