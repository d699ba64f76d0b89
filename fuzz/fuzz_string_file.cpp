// Feeds arbitrary bytes as a string file to the marker search, the loader and
// the tip builder, and checks that what was decoded survives a save unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Codec.h"
#include "core/InfoTip.h"
#include "core/StrokeArray.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = [] {
    std::string pattern = "/tmp/banvero-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
  }();
  return path;
}

void AddTo(banvero::TContext context, std::uint8_t code, const std::string& text) {
  reinterpret_cast<banvero::TStrokeArray*>(context)->Add(code, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = ScratchFile();
  if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  int library = size > 0 ? data[0] % banvero::kLibraryCount : 0;
  banvero::FindLibraryMarker(file, library);
  banvero::TStrokeArray document;
  document.SetLibrary(library);
  document.LoadFromFile(0, file);
  // Once decoded, a document is in its normal form: encoding it, decoding
  // and encoding again gives the same stream.
  banvero::TByteStream first;
  document.EncodeStream(0, first);
  banvero::TStrokeArray again;
  again.SetLibrary(document.Library());
  banvero::DecodeCommandStream(reinterpret_cast<banvero::TContext>(&again), document.Library(), first.data(),
                               first.size(), &AddTo, document.SymbolsPerLine());
  banvero::TByteStream second;
  again.EncodeStream(0, second);
  if (first != second) std::abort();
  const std::string tip = banvero::BuildInfoTip(file);
  if (tip.rfind("Banvero string File", 0) != 0) std::abort();
  return 0;
}
