/*
 * Searches the export name table of a 64-bit DLL for one name. The walk goes from the DOS header
 * through the PE and optional headers to the section table, then to the export directory and its
 * list of names. TBytes bounds the reads, and TImage turns addresses of the loaded image into file
 * offsets, which is why the section table must be located before the directory can be found. The
 * first check that fails ends the walk with Missing. The file variant reads the whole file into
 * memory and runs the same walk.
 */
#include "shell/PeExports.h"

#include <filesystem>
#include <fstream>

namespace banvero {

namespace {

constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kCharacteristicDll = 0x2000;
constexpr std::uint16_t kOptionalMagicPe32Plus = 0x20B;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kExportDirectorySize = 40;
// Offsets inside the PE32+ optional header.
constexpr std::size_t kNumberOfRvaAndSizes = 108;
// The export table is the first data directory, so its address and size are the two words at this
// offset.
constexpr std::size_t kDataDirectories = 112;
// Plug-ins are a few megabytes; a larger file is read no further than this.
constexpr std::uintmax_t kMaxFile = 256u << 20;
// No real DLL names more entries; a larger count is a damaged table.
constexpr std::uint32_t kMaxNames = 1u << 20;
// The Windows loader takes no image with more sections. The bound also keeps
// the lookup short: each name's address is mapped through the section table.
constexpr std::uint16_t kMaxSections = 96;

// Little-endian reads that fail instead of reading past the end.
class TBytes {
 public:
  explicit TBytes(std::string_view data) : data_(data) {}
  bool Fits(std::uint64_t offset, std::uint64_t count) const {
    // Subtracting avoids the overflow that offset + count could have. With 100 bytes, offset 98
    // and count 4, only 2 bytes are left and the answer is false.
    return offset <= data_.size() && count <= data_.size() - offset;
  }
  bool U16(std::uint64_t offset, std::uint16_t& value) const {
    if (!Fits(offset, 2)) return false;
    // The low byte comes first: 4D 5A reads as 0x5A4D.
    value = static_cast<std::uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    return true;
  }
  bool U32(std::uint64_t offset, std::uint32_t& value) const {
    if (!Fits(offset, 4)) return false;
    value = Byte(offset) | Byte(offset + 1) << 8 | Byte(offset + 2) << 16 | static_cast<std::uint32_t>(Byte(offset + 3)) << 24;
    return true;
  }
  // The NUL-terminated text at offset equals name.
  bool NameIs(std::uint64_t offset, std::string_view name) const {
    // The extra byte is for the terminating zero; without that test "Start" would match an entry
    // named "StartPreview".
    return Fits(offset, name.size() + 1) && data_.compare(offset, name.size(), name) == 0 &&
           data_[offset + name.size()] == '\0';
  }

 private:
  std::uint32_t Byte(std::uint64_t offset) const { return static_cast<unsigned char>(data_[offset]); }
  std::string_view data_;
};

// The address and size describe the section in memory, rawOffset and rawSize its bytes in the
// file.
struct TSection {
  std::uint32_t address = 0, size = 0, rawSize = 0, rawOffset = 0;
};

// Maps a relative virtual address to a file offset through the section table.
class TImage {
 public:
  TImage(const TBytes& bytes, std::uint64_t sectionTable, std::uint16_t sections)
      : bytes_(bytes), table_(sectionTable), count_(sections) {}
  // With a section at address 0x1000 whose raw data starts at 0x400, the address 0x1234 maps to
  // 0x634. Only this one position is checked against the section, so callers still test the length
  // they read.
  bool Offset(std::uint32_t rva, std::uint64_t& offset) const {
    for (std::uint16_t i = 0; i < count_; ++i) {
      const std::uint64_t at = table_ + std::uint64_t{i} * kSectionHeaderSize;
      TSection s;
      if (!bytes_.U32(at + 8, s.size) || !bytes_.U32(at + 12, s.address) || !bytes_.U32(at + 16, s.rawSize) ||
          !bytes_.U32(at + 20, s.rawOffset))
        return false;
      // A section with no size in memory is measured by its raw size.
      const std::uint32_t extent = s.size != 0 ? s.size : s.rawSize;
      // The first comparison must stay in front, as it keeps the subtraction from wrapping.
      if (rva < s.address || rva - s.address >= extent) continue;
      // A section can be larger in memory than in the file; the rest is zero-filled on loading and
      // has no offset.
      if (rva - s.address >= s.rawSize) return false;  // not in the file
      offset = std::uint64_t{s.rawOffset} + (rva - s.address);
      return true;
    }
    return false;
  }

 private:
  // Held by reference, so the TBytes must outlive this object.
  const TBytes& bytes_;
  std::uint64_t table_;
  std::uint16_t count_;
};

}  // namespace

TPeExport PeExportsSymbol(std::string_view image, const char* name) {
  const TBytes bytes(image);
  std::uint16_t mz = 0;
  std::uint32_t peOffset = 0, signature = 0;
  // The word at 0x3C gives the position of the PE signature.
  if (!bytes.U16(0, mz) || mz != 0x5A4D || !bytes.U32(0x3C, peOffset) || !bytes.U32(peOffset, signature) ||
      signature != 0x00004550)
    return TPeExport::Missing;
  // Widened to 64 bits before adding, so a peOffset near the 32-bit limit fails the bounds check
  // instead of wrapping.
  const std::uint64_t fileHeader = std::uint64_t{peOffset} + 4;
  std::uint16_t machine = 0, sections = 0, optionalSize = 0, characteristics = 0, magic = 0;
  if (!bytes.U16(fileHeader, machine) || !bytes.U16(fileHeader + 2, sections) ||
      !bytes.U16(fileHeader + 16, optionalSize) || !bytes.U16(fileHeader + 18, characteristics))
    return TPeExport::Missing;
  if (machine != kMachineAmd64 || (characteristics & kCharacteristicDll) == 0) return TPeExport::Missing;
  const std::uint64_t optional = fileHeader + kFileHeaderSize;
  std::uint32_t directories = 0, exportRva = 0, exportSize = 0;
  // The optional header must reach to the end of the first directory entry, 112 + 8 = 120 bytes,
  // and the directory count must include it.
  if (!bytes.U16(optional, magic) || magic != kOptionalMagicPe32Plus || optionalSize < kDataDirectories + 8 ||
      !bytes.U32(optional + kNumberOfRvaAndSizes, directories) || directories < 1 ||
      !bytes.U32(optional + kDataDirectories, exportRva) || !bytes.U32(optional + kDataDirectories + 4, exportSize))
    return TPeExport::Missing;
  if (exportRva == 0 || exportSize < kExportDirectorySize) return TPeExport::Missing;

  // The section table follows the optional header at its declared size, which need not be the
  // usual one.
  const std::uint64_t sectionTable = optional + optionalSize;
  if (sections > kMaxSections) return TPeExport::Missing;
  if (!bytes.Fits(sectionTable, std::uint64_t{sections} * kSectionHeaderSize)) return TPeExport::Missing;
  const TImage mapped(bytes, sectionTable, sections);
  std::uint64_t directory = 0, names = 0;
  std::uint32_t nameCount = 0, namesRva = 0;
  // The directory holds the number of names at 24 and the address of the name table at 32.
  // Functions exported by ordinal alone are not in that table.
  if (!mapped.Offset(exportRva, directory) || !bytes.Fits(directory, kExportDirectorySize) ||
      !bytes.U32(directory + 24, nameCount) || !bytes.U32(directory + 32, namesRva))
    return TPeExport::Missing;
  if (nameCount == 0 || nameCount > kMaxNames || !mapped.Offset(namesRva, names) ||
      !bytes.Fits(names, std::uint64_t{nameCount} * 4))
    return TPeExport::Missing;
  const std::string_view wanted(name);
  // A plain scan, so it does not rely on the names being sorted.
  for (std::uint32_t i = 0; i < nameCount; ++i) {
    std::uint32_t nameRva = 0;
    std::uint64_t text = 0;
    // One name address that cannot be mapped ends the search, even if the wanted name would come
    // later.
    if (!bytes.U32(names + std::uint64_t{i} * 4, nameRva) || !mapped.Offset(nameRva, text)) return TPeExport::Missing;
    if (bytes.NameIs(text, wanted)) return TPeExport::Exported;
  }
  return TPeExport::Missing;
}

TPeExport PeFileExportsSymbol(const std::string& path, const char* name) {
  // Going through u8string makes the path count as UTF-8 on Windows too, where a plain narrow
  // string would be taken in the system code page.
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size == 0 || size > kMaxFile) return TPeExport::Missing;
  std::ifstream in(file, std::ios::binary);
  std::string image(static_cast<std::size_t>(size), '\0');
  // A short read fails, so a file that shrank after its size was taken counts as Missing.
  if (!in.read(image.data(), static_cast<std::streamsize>(image.size()))) return TPeExport::Missing;
  return PeExportsSymbol(image, name);
}

}  // namespace banvero
