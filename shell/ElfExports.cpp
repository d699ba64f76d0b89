/*
 * Looks up one name in the dynamic symbol table of an ELF shared object by reading its bytes.
 * ElfExportsSymbol maps the file and passes the bytes to ElfImageExportsSymbol, which goes from
 * the ELF header to the section table and on to the dynamic symbols and their linked string
 * section. Pointers into the image come from TImage::At, which checks bounds and alignment, so a
 * truncated table ends in Missing. They stay valid only as long as the mapping, which lasts for
 * the whole call.
 */
#include "shell/ElfExports.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace banvero {

namespace {

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
using Ehdr = Elf64_Ehdr;
using Shdr = Elf64_Shdr;
using Sym = Elf64_Sym;
constexpr unsigned char kClass = ELFCLASS64;
#define BANVERO_ELF_BIND ELF64_ST_BIND
#else
using Ehdr = Elf32_Ehdr;
using Shdr = Elf32_Shdr;
using Sym = Elf32_Sym;
constexpr unsigned char kClass = ELFCLASS32;
#define BANVERO_ELF_BIND ELF32_ST_BIND
#endif

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#else
// A negative value switches the machine comparison off.
constexpr int kMachine = -1;  // any
#endif

// Plug-ins are a few megabytes; a larger file is read no further than this.
constexpr std::uint64_t kMaxFile = 256u << 20;

// A read-only view of the file; only the pages that are read come from disk.
class TMappedFile {
 public:
  // On failure the object stays empty; Bytes() then has no data, and the lookup ends in Missing
  // because no header can be read.
  explicit TMappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxFile) {
      // The mapping outlives the descriptor, which can therefore be closed straight away.
      void* data = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED) {
        data_ = static_cast<const unsigned char*>(data);
        size_ = static_cast<std::size_t>(info.st_size);
      }
    }
    ::close(fd);
  }
  ~TMappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
  }
  // A copy would unmap the same pages a second time.
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;
  std::span<const unsigned char> Bytes() const { return {data_, size_}; }

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Typed reads of the image that fail instead of reaching past its end.
class TImage {
 public:
  explicit TImage(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  // A pointer to `count` items of T at `offset`, or nullptr when they do not fit or are not aligned for T.
  template <typename T>
  const T* At(std::uint64_t offset, std::uint64_t count = 1) const {
    // Dividing the space left avoids the overflow that count * sizeof(T) could cause. With 100
    // bytes, offset 40 and 24-byte items, 60 / 24 = 2 items fit.
    if (bytes_.empty() || offset > bytes_.size() || count > (bytes_.size() - offset) / sizeof(T)) return nullptr;
    const unsigned char* at = bytes_.data() + offset;
    if (reinterpret_cast<std::uintptr_t>(at) % alignof(T) != 0) return nullptr;
    return reinterpret_cast<const T*>(at);
  }

 private:
  std::span<const unsigned char> bytes_;
};

bool NameAt(const TImage& file, const Shdr& strings, std::uint64_t offset, const char* name) {
  const std::size_t length = std::strlen(name);
  // The offset is compared first so that the subtraction cannot wrap; the extra byte is the
  // closing zero.
  if (offset >= strings.sh_size || strings.sh_size - offset < length + 1) return false;
  const char* text = file.At<char>(strings.sh_offset + offset, length + 1);
  // Comparing the closing zero as well keeps "init" from matching "initialise".
  return text != nullptr && std::memcmp(text, name, length) == 0 && text[length] == '\0';
}

}  // namespace

TElfExport ElfExportsSymbol(const std::string& path, const char* name) {
  const TMappedFile mapped(path);
  return ElfImageExportsSymbol(mapped.Bytes(), name);
}

TElfExport ElfImageExportsSymbol(std::span<const unsigned char> image, const char* name) {
  const TImage file(image);
  const Ehdr* header = file.At<Ehdr>(0);
  if (header == nullptr || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != kClass ||
      header->e_type != ET_DYN || (kMachine >= 0 && header->e_machine != kMachine))
    return TElfExport::Missing;
  if (header->e_shoff == 0 || header->e_shnum == 0) return TElfExport::Unknown;
  // The sections are indexed as an array of Shdr, which works only if the file uses the same entry
  // size.
  if (header->e_shentsize != sizeof(Shdr)) return TElfExport::Missing;
  const Shdr* sections = file.At<Shdr>(header->e_shoff, header->e_shnum);
  if (sections == nullptr) return TElfExport::Missing;
  for (unsigned i = 0; i < header->e_shnum; ++i) {
    const Shdr& table = sections[i];
    if (table.sh_type != SHT_DYNSYM) continue;
    // sh_link picks the string section out of the same array, so it must be a valid index.
    if (table.sh_link >= header->e_shnum || table.sh_entsize != sizeof(Sym)) return TElfExport::Missing;
    const Shdr& strings = sections[table.sh_link];
    const std::uint64_t count = table.sh_size / sizeof(Sym);
    const Sym* symbols = file.At<Sym>(table.sh_offset, count);
    if (symbols == nullptr) return TElfExport::Missing;
    for (std::uint64_t s = 0; s < count; ++s) {
      const Sym& symbol = symbols[s];
      const unsigned bind = BANVERO_ELF_BIND(symbol.st_info);
      // An undefined symbol is one the library imports, and a local one is not offered to others.
      if (symbol.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (NameAt(file, strings, symbol.st_name, name)) return TElfExport::Exported;
    }
    // The first dynamic symbol table settles the answer; later sections are not examined.
    return TElfExport::Missing;
  }
  // There are sections but no dynamic symbol table among them, so nothing can be said about the
  // name.
  return TElfExport::Unknown;
}

}  // namespace banvero
