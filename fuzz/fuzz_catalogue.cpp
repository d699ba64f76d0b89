// The translation catalogue reader on damaged or hostile MO files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/MoCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  banvero::TMoCatalogue catalogue;
  const bool loaded = catalogue.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!loaded && !catalogue.Empty()) __builtin_trap();
  (void)catalogue.Find("Address");
  (void)catalogue.Find("");
  return 0;
}
