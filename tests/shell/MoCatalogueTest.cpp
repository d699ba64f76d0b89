/*
 * Loads small .mo catalogues built in memory by BuildMo and checks what TMoCatalogue then finds.
 * Good bytes must give the same lookups in either byte order, while damaged bytes must make the
 * load fail and leave the catalogue empty. The last test goes through files instead and reuses one
 * catalogue, so a failed load also has to drop what an earlier one put there.
 */
#include "shell/MoCatalogue.h"

#include <gtest/gtest.h>

#include "MoBuilder.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

using test::BuildMo;
using test::kUtf8Header;

TEST(MoCatalogueTest, ReadsBothByteOrders) {
  const test::MoEntries entries = {{"", kUtf8Header}, {"Address", "Адрес"}, {"(All)", "(все)"}};
  for (bool bigEndian : {false, true}) {
    TMoCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadBytes(BuildMo(entries, bigEndian))) << bigEndian;
    ASSERT_NE(catalogue.Find("Address"), nullptr);
    EXPECT_EQ(*catalogue.Find("Address"), "Адрес");
    EXPECT_EQ(*catalogue.Find("(All)"), "(все)");
    EXPECT_EQ(catalogue.Find("Missing"), nullptr);
    EXPECT_EQ(catalogue.Find(""), nullptr) << "the header is no translation";
    EXPECT_EQ(catalogue.Size(), 2u);
  }
}

TEST(MoCatalogueTest, PluralEntriesAndEmptyTranslations) {
  // Singular and plural share one entry, split by a NUL; Find takes the singular alone and gives
  // the first form. Appending '\0' as a char keeps it, whereas inside a plain literal it would end
  // the string.
  const std::string plural = std::string("file") + '\0' + "files";
  const std::string forms = std::string("файл") + '\0' + "файла" + '\0' + "файлов";
  TMoCatalogue catalogue;
  ASSERT_TRUE(catalogue.LoadBytes(BuildMo({{plural, forms}, {"Untranslated", ""}})));
  ASSERT_NE(catalogue.Find("file"), nullptr);
  EXPECT_EQ(*catalogue.Find("file"), "файл");
  EXPECT_EQ(catalogue.Find("Untranslated"), nullptr);
}

TEST(MoCatalogueTest, DamagedCataloguesLoadNothing) {
  const std::string good = BuildMo({{"", kUtf8Header}, {"Address", "Адрес"}});
  auto patched = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  // The header takes 28 bytes and each table entry 8, length before offset, so the second original
  // has its length at 28 + 8 = 36 and its offset at 40. Cutting at 19 bytes splits the field at
  // 16.
  const std::string cases[] = {
      "",
      good.substr(0, 19),
      good.substr(0, good.size() - 4),  // strings cut off
      patched(0, 0x12345678),           // magic
      patched(4, 0x00020000),           // unknown major revision
      patched(8, 0x7FFFFFFF),           // count beyond the file
      patched(12, 0xFFFFFFF0),          // originals table outside
      patched(16, static_cast<std::uint32_t>(good.size())),  // translations table outside
      patched(28 + 8 + 4, 0xFFFFFFFF),  // offset of the second original
      patched(28 + 8, 0xFFFFFFFF),      // length of the second original
      BuildMo({{"", "Content-Type: text/plain; charset=CP1251\n"}, {"Address", "\xC0\xE4\xF0\xE5\xF1"}}),
  };
  for (const std::string& bytes : cases) {
    TMoCatalogue catalogue;
    EXPECT_FALSE(catalogue.LoadBytes(bytes)) << "size " << bytes.size();
    EXPECT_TRUE(catalogue.Empty());
    EXPECT_EQ(catalogue.Find("Address"), nullptr);
  }
}

TEST(MoCatalogueTest, FailedLoadForgetsTheOldCatalogue) {
  test::TempDir dir;
  TMoCatalogue catalogue;
  ASSERT_TRUE(catalogue.LoadFile(dir.Write("good.mo", BuildMo({{"Address", "Адрес"}}))));
  EXPECT_FALSE(catalogue.LoadFile(dir.File("missing.mo")));
  EXPECT_TRUE(catalogue.Empty());
  EXPECT_FALSE(catalogue.LoadFile(dir.Path().string()));
}

}  // namespace
}  // namespace banvero
