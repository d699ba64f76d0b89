/*
 * Makes the backend of a real parallel port on Linux, either through a ppdev device or by raw I/O
 * at a base address.
 */
#include "flash/HardwareBackend.h"

#include "flash/PpdevBackend.h"
#include "flash/RawIoBackend.h"
#include "flash/Vic_Res.h"

namespace banvero {

namespace {

// Numbers lists which slots of the table are filled; a device found in none of them gets
// kDefaultLptBase.
std::uint16_t BaseOfDevice(const TLptTable& table, const std::string& device) {
  for (int i = 0; i < table.Count; ++i) {
    if (table.Device[table.Numbers[i]] == device) return table.BaseAddress[table.Numbers[i]];
  }
  return kDefaultLptBase;
}

}  // namespace

std::unique_ptr<TPortBackend> MakeHardwareBackend(const TModuleSpec& spec, std::string& problem) {
  problem.clear();
  // Any kind other than Ppdev is treated as raw I/O.
  if (spec.Kind == TModuleKind::Ppdev) {
    return std::make_unique<TPpdevBackend>(spec.Path, BaseOfDevice(LptTable(), spec.Path));
  }
  return std::make_unique<TRawIoBackend>(spec.IoBase);
}

bool HasParallelPortDriver() { return true; }

}  // namespace banvero
