// The parser of a board's read answer, fed arbitrary answer bursts. The first
// byte picks a readable library; the rest is a sequence of bursts, each a
// length byte followed by that many bytes (the first burst follows the
// status answer 0xCC 0xCD 0x55).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/protocols/ReadParser.h"

namespace {

std::size_t g_delivered = 0;

void Count(banvero::TContext, std::uint8_t, const std::string& text) { g_delivered += text.size() + 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace banvero;
  if (size == 0) return 0;
  static const int kReadable[] = {0, 1, 2, 6, 9};
  const int library = kReadable[data[0] % 5];
  std::vector<std::vector<std::uint8_t>> bursts;
  for (std::size_t at = 1; at < size;) {
    const std::size_t length = data[at++];
    const std::size_t take = length < size - at ? length : size - at;
    bursts.emplace_back(data + at, data + at + take);
    at += take;
  }
  std::vector<std::uint8_t> first{0xCC, 0xCD, 0x55};
  if (!bursts.empty()) first.insert(first.end(), bursts[0].begin(), bursts[0].end());
  if (first.size() == 3) return 0;  // a read always has a fourth byte to start from

  std::size_t next = 1;
  std::size_t fed = first.size() - 3;
  TReadParserSetup setup;
  setup.library = library;
  setup.symbolsPerLine = LibraryGeometry(library).symbols;
  setup.deviceByte = &DeviceByte;
  setup.addCommand = &Count;
  setup.progress = [](int counter) {
    if (counter < 0 || counter > 100) std::abort();
  };
  setup.refill = [&]() -> std::span<const std::uint8_t> {
    if (next >= bursts.size()) return {};
    fed += bursts[next].size();
    return bursts[next++];
  };
  g_delivered = 0;
  const int result = TReadParser(setup).Run(first, 3);
  if (result != 0 && result != 2 && result != kReadCutShort) std::abort();
  // Every delivered byte came from the board (a command adds at most its code).
  if (g_delivered > 2 * fed + 1) std::abort();
  return 0;
}
