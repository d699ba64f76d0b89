// Reading a Windows DLL's export directory from bytes: a small image built
// here, then damaged one field at a time. A damaged table never reads past the
// image and never finds the entry. Real DLLs are read under Wine by
// windows-plugin-loading.
#include "shell/PeExports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace banvero {
namespace {

// Where the fields of the image below sit.
constexpr std::size_t kPe = 0x40;                   // "PE\0\0"
constexpr std::size_t kFileHeader = kPe + 4;
constexpr std::size_t kOptional = kFileHeader + 20;  // PE32+ optional header, 240 bytes
constexpr std::size_t kSection = kOptional + 240;    // one section header
constexpr std::size_t kData = 0x200;                 // the section's bytes in the file
constexpr std::uint32_t kRva = 0x1000;               // ... and in memory
constexpr std::size_t kDataSize = 0x100;
// Inside the section: export directory, name table, names.
constexpr std::size_t kNames = 0x40, kFirstName = 0x60;

void Put16(std::string& image, std::size_t at, std::uint16_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>(value >> 8);
}
void Put32(std::string& image, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// A 64-bit DLL exporting the given names.
std::string DllImage(const std::vector<std::string>& names) {
  std::string image(kData + kDataSize, '\0');
  image[0] = 'M', image[1] = 'Z';
  Put32(image, 0x3C, kPe);
  image.replace(kPe, 4, std::string("PE\0\0", 4));
  Put16(image, kFileHeader, 0x8664);      // x86-64
  Put16(image, kFileHeader + 2, 1);       // one section
  Put16(image, kFileHeader + 16, 240);    // optional header size
  Put16(image, kFileHeader + 18, 0x2022); // executable, large addresses, DLL
  Put16(image, kOptional, 0x20B);         // PE32+
  Put32(image, kOptional + 108, 16);      // data directories
  Put32(image, kOptional + 112, kRva);    // export directory
  Put32(image, kOptional + 116, 40);
  Put32(image, kSection + 8, kDataSize);  // virtual size
  Put32(image, kSection + 12, kRva);
  Put32(image, kSection + 16, kDataSize); // raw size
  Put32(image, kSection + 20, kData);
  Put32(image, kData + 24, static_cast<std::uint32_t>(names.size()));
  Put32(image, kData + 32, kRva + kNames);
  std::size_t text = kFirstName;
  for (std::size_t i = 0; i < names.size(); ++i) {
    Put32(image, kData + kNames + 4 * i, static_cast<std::uint32_t>(kRva + text));
    image.replace(kData + text, names[i].size() + 1, names[i] + '\0');
    text += names[i].size() + 1;
  }
  return image;
}

TEST(PeExports, FindsExactlyTheNamesTheDirectoryHolds) {
  const std::string image = DllImage({"QueryVersion", "StartFlash", "StopFlash"});
  EXPECT_EQ(PeExportsSymbol(image, "StartFlash"), TPeExport::Exported);
  EXPECT_EQ(PeExportsSymbol(image, "StopFlash"), TPeExport::Exported);
  for (const char* other : {"StartPreview", "Start", "StartFlashX", "startflash", ""})
    EXPECT_EQ(PeExportsSymbol(image, other), TPeExport::Missing) << other;
}

TEST(PeExports, DamagedOrForeignImagesHaveNoEntries) {
  struct TDamage {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int width;
  };
  const TDamage damages[] = {
      {"no MZ mark", 0, 0x4D5A, 16},
      {"PE header past the end", 0x3C, 0xFFFFFFF0u, 32},
      {"no PE signature", kPe, 0x00004551, 32},
      {"a 32-bit machine", kFileHeader, 0x014C, 16},
      {"a program, not a DLL", kFileHeader + 18, 0x0022, 16},
      {"a 32-bit optional header", kOptional, 0x10B, 16},
      {"an optional header too small for the directories", kFileHeader + 16, 100, 16},
      {"no data directories", kOptional + 108, 0, 32},
      {"no export directory", kOptional + 112, 0, 32},
      {"export directory outside every section", kOptional + 112, 0x9000, 32},
      {"export directory at the section's end", kOptional + 112, kRva + kDataSize - 8, 32},
      {"section data past the end of the file", kSection + 20, 0xFFFFFF00u, 32},
      {"more sections than the header holds", kFileHeader + 2, 0xFFFF, 16},
      {"an absurd name count", kData + 24, 0xFFFFFFFFu, 32},
      {"a name table past the section", kData + 32, kRva + kDataSize - 4, 32},
      {"a name outside the image", kData + kNames + 4, 0x7FFFFFFF, 32},
  };
  for (const TDamage& damage : damages) {
    std::string image = DllImage({"QueryVersion", "StartFlash"});
    if (damage.width == 16) {
      Put16(image, damage.at, static_cast<std::uint16_t>(damage.value));
    } else {
      Put32(image, damage.at, damage.value);
    }
    EXPECT_EQ(PeExportsSymbol(image, "StartFlash"), TPeExport::Missing) << damage.what;
  }
}

TEST(PeExports, ANameRunningOffTheEndIsNotMatched) {
  std::string image = DllImage({"StartFlash"});
  // The name ends without its terminator exactly at the end of the file.
  image.resize(kData + kFirstName + 10);
  EXPECT_EQ(PeExportsSymbol(image, "StartFlash"), TPeExport::Missing);
}

TEST(PeExports, EveryTruncationOfAGoodImageIsSafe) {
  const std::string image = DllImage({"QueryVersion", "StartFlash"});
  for (std::size_t size = 0; size < image.size(); ++size) {
    const TPeExport found = PeExportsSymbol(std::string_view(image).substr(0, size), "StartFlash");
    // The entry is readable only once its name is whole.
    if (size <= kData + kFirstName + 13 + 10) {
      EXPECT_EQ(found, TPeExport::Missing) << size;
    }
  }
}

}  // namespace
}  // namespace banvero
