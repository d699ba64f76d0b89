// The export table reader for Windows libraries, on arbitrary images and on
// well-formed ones built from the input. Input: one byte choosing the mode,
// then either the image or the names a built DLL exports (split at NUL bytes).
// Checks that a name is only found where the image holds it, and that every
// name of a well-formed DLL is found while one it lacks is not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "shell/PeExports.h"

namespace {

using namespace banvero;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr const char* kEntry = "StartFlash";

void Put16(std::string& image, std::size_t at, std::uint16_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>(value >> 8);
}
void Put32(std::string& image, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 64-bit DLL with one section at RVA 0x1000 (file offset 0x200) holding the
// export directory, the name pointer table and the names.
std::string BuildDll(const std::vector<std::string>& names) {
  constexpr std::uint32_t kSectionRva = 0x1000, kSectionFile = 0x200, kPe = 0x40;
  constexpr std::size_t kOptional = kPe + 24, kOptionalSize = 240;
  std::string section(40 + 4 * names.size(), '\0');
  std::vector<std::uint32_t> nameRvas;
  for (const std::string& name : names) {
    nameRvas.push_back(kSectionRva + static_cast<std::uint32_t>(section.size()));
    section += name;
    section += '\0';
  }
  Put32(section, 24, static_cast<std::uint32_t>(names.size()));
  Put32(section, 32, kSectionRva + 40);
  for (std::size_t i = 0; i < nameRvas.size(); ++i) Put32(section, 40 + 4 * i, nameRvas[i]);

  std::string image(kSectionFile, '\0');
  Put16(image, 0, 0x5A4D);
  Put32(image, 0x3C, kPe);
  Put32(image, kPe, 0x00004550);
  Put16(image, kPe + 4, 0x8664);
  Put16(image, kPe + 6, 1);
  Put16(image, kPe + 20, kOptionalSize);
  Put16(image, kPe + 22, 0x2002);
  Put16(image, kOptional, 0x20B);
  Put32(image, kOptional + 108, 16);
  Put32(image, kOptional + 112, kSectionRva);
  Put32(image, kOptional + 116, static_cast<std::uint32_t>(section.size()));
  const std::size_t header = kOptional + kOptionalSize;
  Put32(image, header + 8, static_cast<std::uint32_t>(section.size()));
  Put32(image, header + 12, kSectionRva);
  Put32(image, header + 16, static_cast<std::uint32_t>(section.size()));
  Put32(image, header + 20, kSectionFile);
  return image + section;
}

std::vector<std::string> SplitNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= text.size() && names.size() < 64) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    if (end > start) names.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    // Any image: a name is found only where the image holds it, NUL-terminated.
    const std::string wanted = std::string(kEntry) + '\0';
    if (PeExportsSymbol(rest, kEntry) == TPeExport::Exported) Check(rest.find(wanted) != std::string_view::npos);
    const std::string first = SplitNames(rest.substr(0, 32)).empty() ? "x" : SplitNames(rest.substr(0, 32))[0];
    if (PeExportsSymbol(rest, first.c_str()) == TPeExport::Exported)
      Check(rest.find(first + '\0') != std::string_view::npos);
    return 0;
  }
  const std::vector<std::string> names = SplitNames(rest);
  if (names.empty()) return 0;
  const std::string image = BuildDll(names);
  for (const std::string& name : names) Check(PeExportsSymbol(image, name.c_str()) == TPeExport::Exported);
  // A longer name that starts with an exported one is another name.
  const std::string longer = names[0] + "\x01";
  if (std::find(names.begin(), names.end(), longer) == names.end())
    Check(PeExportsSymbol(image, longer.c_str()) == TPeExport::Missing);
  // The same image cut short anywhere finds nothing it cannot read.
  const std::size_t cut = (data[0] >> 1) * image.size() / 128;
  const std::string_view shorter(image.data(), cut);
  for (const std::string& name : names)
    if (PeExportsSymbol(shorter, name.c_str()) == TPeExport::Exported)
      Check(shorter.find(name + '\0') != std::string_view::npos);
  return 0;
}
