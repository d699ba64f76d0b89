// Reading a plug-in's exports from its symbol table, checked against what the
// loader itself finds, and against files that are no (whole) library.
#include "shell/ElfExports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/PluginLibrary.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

using test::ReadBytes;
using test::TempDir;

const char* const kEntries[] = {"StartPreview", "StopPreview", "StartSpell", "StartFlash", "LoadFont", "QueryVersion"};

// Every test plug-in, every entry the editor asks for: the table says what loading says.
TEST(ElfExports, AgreesWithTheLoaderOnEveryTestPlugin) {
  int libraries = 0;
  for (const auto& item : std::filesystem::directory_iterator(BANVERO_TEST_PLUGIN_DIR)) {
    if (item.path().extension() != ".so") continue;
    ++libraries;
    const std::string path = item.path().string();
    for (const char* entry : kEntries) {
      const bool loads = LibraryExports(path, entry);
      EXPECT_EQ(ElfExportsSymbol(path, entry) == TElfExport::Exported, loads) << path << " " << entry;
      EXPECT_EQ(LibraryDeclaresExport(path, entry), loads) << path << " " << entry;
    }
  }
  EXPECT_GT(libraries, 0) << "no test plug-ins in " << BANVERO_TEST_PLUGIN_DIR;
}

TEST(ElfExports, AnImportedSymbolIsNotAnExport) {
  const std::string good = std::string(BANVERO_TEST_PLUGIN_DIR) + "/test-plugin-spell-v2.so";
  EXPECT_EQ(ElfExportsSymbol(good, "StartSpell"), TElfExport::Exported);
  // The library calls operator new but does not define it.
  EXPECT_EQ(ElfExportsSymbol(good, "_Znwm"), TElfExport::Missing);
  EXPECT_EQ(ElfExportsSymbol(good, "StartSpel"), TElfExport::Missing);
  EXPECT_EQ(ElfExportsSymbol(good, "StartSpellX"), TElfExport::Missing);
}

TEST(ElfExports, FilesThatAreNoWholeLibrary) {
  TempDir dir;
  const std::string library = ReadBytes(std::string(BANVERO_TEST_PLUGIN_DIR) + "/test-plugin-spell-v2.so");
  ASSERT_GT(library.size(), 4096u);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "not a library at all, but long enough to hold an ELF header of sixty-four bytes"},
      {"header only", library.substr(0, 64)},
      {"first page", library.substr(0, 4096)},
      {"cut before the section table", library.substr(0, library.size() - 256)},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write(std::string("cut-") + std::to_string(&c - cases) + ".so", c.bytes);
    EXPECT_NE(ElfExportsSymbol(path, "StartSpell"), TElfExport::Exported) << c.name;
    EXPECT_FALSE(LibraryDeclaresExport(path, "StartSpell")) << c.name;
  }
  EXPECT_EQ(ElfExportsSymbol(dir.File("missing.so"), "StartSpell"), TElfExport::Missing);
  EXPECT_EQ(ElfExportsSymbol(dir.Path().string(), "StartSpell"), TElfExport::Missing);
}

}  // namespace
}  // namespace banvero
