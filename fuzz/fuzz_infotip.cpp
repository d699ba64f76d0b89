// The info-tip builder against a whole-file reference of the same algorithm.
// The builder reads the file backwards in blocks; filler bytes move the
// fuzzer's data across block boundaries so a marker can straddle one.
//
// Input: two bytes of filler length, one byte of split point, then the data.
// The file is data[0, split) + filler + data[split, end).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/InfoTip.h"

namespace {

const char* kNames[12] = {
    "1x12 Library via RS-232",
    "2x16 Library via RS-232",
    "2x8 Library via RS-232",
    "Library ModBus 1x12 via RS-232",
    "Double Tablo 2x12 Library via RS-232",
    "Double Tablo 1x16 Library via RS-232",
    "1x16 Library via RS-232",
    "Double Tablo 2x32 Library via RS-232",
    "3-Color Library ModBus 1x16 via RS-232",
    "3-Color 1x16 Library via RS-232",
    "2x8 Library via RS-485",
    "2x16 Library via RS-485",
};

// The tip computed from the whole content in memory, position by position.
std::string ReferenceTip(const std::string& content) {
  std::string tip = "Banvero string File\r\nFile Size: " + std::to_string(content.size()) + " Bytes.";
  if (content.size() <= 2) return tip;
  for (std::size_t i = content.size() - 1; i-- > 0;) {
    const auto byte = static_cast<unsigned char>(content[i]);
    if (byte == 0) break;
    if (byte == 'L') {
      const auto index = static_cast<unsigned char>(content[i + 1]);
      tip += index < 12 ? std::string("\r\nDesigned for \"") + kNames[index] + "\"." : "\r\nLibrary: Unknown.";
      break;
    }
  }
  return tip;
}

int MemoryFile() {
  static const int fd = ::memfd_create("infotip-fuzz", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Up to two 64 KiB blocks and a little more: 0, or 60000..125535 filler bytes.
  const std::size_t raw = static_cast<std::size_t>(data[0]) << 8 | data[1];
  const std::size_t filler = raw == 0 ? 0 : 60000 + raw;
  const std::string payload(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t split = payload.size() * data[2] / 255;
  const std::string content = payload.substr(0, split) + std::string(filler, 'A') + payload.substr(split);

  const int fd = MemoryFile();
  if (fd < 0) std::abort();
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
    std::abort();
  const std::string tip = banvero::BuildInfoTip("/proc/self/fd/" + std::to_string(fd));
  if (tip != ReferenceTip(content)) std::abort();
  return 0;
}
