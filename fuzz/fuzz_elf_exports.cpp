// The dynamic symbol reader for shared libraries, on arbitrary images and on
// well-formed ones built from the input. Input: one byte choosing the mode,
// then either the image or the names a built library holds (split at NUL
// bytes; a name's first byte decides whether it is exported, local or
// undefined). Checks that a name is only found where the image holds it, and
// that exactly the exported names of a well-formed library are found.
#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ElfExports.h"

namespace {

using namespace banvero;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr const char* kEntry = "StartFlash";

enum class Kind { Exported, Local, Undefined };

struct TName {
  std::string text;
  Kind kind;
};

template <typename T>
void Append(std::vector<unsigned char>& image, const T& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  image.insert(image.end(), bytes, bytes + sizeof value);
}

// Header, symbol table, string table, then the section headers: null, .dynsym, .dynstr.
std::vector<unsigned char> BuildLibrary(const std::vector<TName>& names) {
  std::string strings(1, '\0');
  std::vector<Elf64_Sym> symbols(1);
  for (const TName& name : names) {
    Elf64_Sym symbol{};
    symbol.st_name = static_cast<Elf64_Word>(strings.size());
    symbol.st_info = ELF64_ST_INFO(name.kind == Kind::Local ? STB_LOCAL : STB_GLOBAL, STT_FUNC);
    symbol.st_shndx = name.kind == Kind::Undefined ? SHN_UNDEF : 1;
    symbols.push_back(symbol);
    strings += name.text;
    strings += '\0';
  }
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_machine = EM_X86_64;
  header.e_version = EV_CURRENT;
  header.e_ehsize = sizeof(Elf64_Ehdr);
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = 3;
  const std::size_t symbolsAt = sizeof(Elf64_Ehdr);
  const std::size_t stringsAt = symbolsAt + symbols.size() * sizeof(Elf64_Sym);
  const std::size_t sectionsAt = (stringsAt + strings.size() + 7) / 8 * 8;
  header.e_shoff = sectionsAt;

  std::vector<unsigned char> image;
  Append(image, header);
  for (const Elf64_Sym& symbol : symbols) Append(image, symbol);
  image.insert(image.end(), strings.begin(), strings.end());
  image.resize(sectionsAt, 0);
  Elf64_Shdr none{}, dynsym{}, dynstr{};
  dynsym.sh_type = SHT_DYNSYM;
  dynsym.sh_offset = symbolsAt;
  dynsym.sh_size = symbols.size() * sizeof(Elf64_Sym);
  dynsym.sh_link = 2;
  dynsym.sh_entsize = sizeof(Elf64_Sym);
  dynstr.sh_type = SHT_STRTAB;
  dynstr.sh_offset = stringsAt;
  dynstr.sh_size = strings.size();
  Append(image, none);
  Append(image, dynsym);
  Append(image, dynstr);
  return image;
}

std::vector<TName> SplitNames(std::string_view text) {
  std::vector<TName> names;
  std::size_t start = 0;
  while (start < text.size() && names.size() < 64) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    if (end > start + 1) {
      const auto kind = static_cast<Kind>(static_cast<unsigned char>(text[start]) % 3);
      names.push_back({std::string(text.substr(start + 1, end - start - 1)), kind});
    }
    start = end + 1;
  }
  return names;
}

bool Holds(const std::vector<unsigned char>& image, const std::string& name) {
  const std::string wanted = name + '\0';
  return std::search(image.begin(), image.end(), wanted.begin(), wanted.end()) != image.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
#if defined(__x86_64__)
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    // Any image (copied, so it is aligned as a mapped file is).
    const std::vector<unsigned char> image(rest.begin(), rest.end());
    if (ElfImageExportsSymbol(image, kEntry) == TElfExport::Exported) Check(Holds(image, kEntry));
    return 0;
  }
  const std::vector<TName> names = SplitNames(rest);
  if (names.empty()) return 0;
  const std::vector<unsigned char> image = BuildLibrary(names);
  for (const TName& name : names) {
    // A name given twice counts as exported when any of its entries is.
    const bool exported = std::any_of(names.begin(), names.end(), [&](const TName& other) {
      return other.text == name.text && other.kind == Kind::Exported;
    });
    const TElfExport found = ElfImageExportsSymbol(image, name.text.c_str());
    Check(found == (exported ? TElfExport::Exported : TElfExport::Missing));
  }
  // Cut short anywhere, nothing is read past the end.
  const std::size_t cut = (data[0] >> 1) * image.size() / 128;
  const std::vector<unsigned char> shorter(image.begin(), image.begin() + static_cast<long>(cut));
  for (const TName& name : names)
    if (ElfImageExportsSymbol(shorter, name.text.c_str()) == TElfExport::Exported) Check(Holds(shorter, name.text));
#else
  (void)data;
#endif
  return 0;
}
