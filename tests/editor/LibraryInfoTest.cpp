// The lines of the library information window, in English and in Russian.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Translation.h"
#include "editor/model/LibraryInfo.h"
#include "shell/InterfaceLanguage.h"

namespace banvero {
namespace {

using Lines = std::vector<std::string>;

// Checks the complete text of the information window for a single, a double and a colour board.
// LibraryInfoLines takes the library, whether the font plug-in is there, the module name and the
// number of commands, and returns finished lines in the current interface language. The later
// tests rely on line positions, which move down by one when the module line is present.
TEST(LibraryInfoTest, EnglishLinesOfThreeLibraries) {
  struct Case {
    int library;
    int commands;
    Lines lines;
  };
  // The count shown is one more than the count passed in: 42 gives 43, 47 gives 48 and 40 gives
  // 41.
  const std::vector<Case> cases{
      {0, 42,
       {"Name \"1x12 Library via RS-232\".", "",
        "The \"Lumetta\" in height 1 symbols and width 12 symbols is intended for programming devices such as.",
        "Number supported commands of library = 43.", "IBM PC communication speed = 9600.",
        "Simple RS232 support = Enabled.", "Protocol \"ModBus\" support = Disabled.", "USB interface support = Disabled.",
        "FLASH-Modules support = Enabled."}},
      {7, 47,
       {"Name \"Double Tablo 2x32 Library via RS-232\".", "",
        "The Dual \"Lumetta\" in height 2 symbols and width 32 symbols is intended for programming devices such as.",
        "Number supported commands of library = 48.", "IBM PC communication speed = 9600.",
        "Simple RS232 support = Enabled.", "Protocol \"ModBus\" support = Disabled.", "USB interface support = Disabled.",
        "FLASH-Modules support = Disabled."}},
      {8, 40,
       {"Name \"3-Color Library ModBus 1x16 via RS-232\".", "",
        "The color \"Lumetta\" in height 1 symbols and width 16 symbols is intended for programming devices such as.",
        "Number supported commands of library = 41.", "IBM PC communication speed = 2400.",
        "Simple RS232 support = Disabled.", "Protocol \"ModBus\" support = Enabled.", "USB interface support = Disabled.",
        "FLASH-Modules support = Enabled."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    EXPECT_EQ(LibraryInfoLines({c.library, false, "", c.commands}), c.lines);
  }
}

TEST(LibraryInfoTest, ModuleLineOnlyWithTheFontPlugin) {
  // The module line goes in at index 1, so nine lines become ten and the speed moves from index 4
  // to 5.
  const Lines with = LibraryInfoLines({12, true, "Cyrillic 8x8", 10});
  ASSERT_EQ(with.size(), 10u);
  EXPECT_EQ(with[1], "Module \"Cyrillic 8x8\" Loaded.");
  EXPECT_EQ(with[2], "");
  EXPECT_EQ(with[5], "IBM PC communication speed = 4800.");
  // The flag decides, not the name: an empty name still gives the line, and a name without the
  // flag gives none.
  EXPECT_EQ(LibraryInfoLines({12, true, "", 10})[1], "Module \"\" Loaded.");
  EXPECT_EQ(LibraryInfoLines({12, false, "Cyrillic 8x8", 10}).size(), 9u);
}

TEST(LibraryInfoTest, NoLibraryOffersUsb) {
  // Covers libraries 0 to 12. Without the module line the USB line is at index 7.
  for (int library = 0; library < 13; ++library) {
    EXPECT_EQ(LibraryInfoLines({library, false, "", 0})[7], "USB interface support = Disabled.") << library;
  }
}

class RussianLibraryInfoTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so missing catalogues show up here
  // and not as a list of wrong lines.
  void SetUp() override { ASSERT_TRUE(UseLanguage(std::string(BANVERO_PROGRAM_DIR) + "/", "ru")); }
  // The chosen language outlasts the test, so English is restored for tests that compare English
  // lines.
  void TearDown() override { UseLanguage(std::string(BANVERO_PROGRAM_DIR) + "/", "en"); }
};

TEST_F(RussianLibraryInfoTest, EveryPieceIsTranslated) {
  // The module line and the ModBus library together reach both the switched-on and the
  // switched-off wording; 40 commands again read as 41.
  const Lines lines = LibraryInfoLines({8, true, "Font", 40});
  const Lines expected{
      "Название «Трёхцветная библиотека ModBus 1x16 через RS-232».",
      "Модуль «Font» загружен.",
      "",
      "Табло трёхцветное «Lumetta» высотой 1 симв. и шириной 16 симв. предназначено для программирования таких "
      "устройств.",
      "Число поддерживаемых команд библиотеки = 41.",
      "Скорость связи с компьютером = 2400.",
      "Поддержка простого RS232 = выключена.",
      "Поддержка протокола «ModBus» = включена.",
      "Поддержка интерфейса USB = выключена.",
      "Поддержка FLASH-модулей = включена.",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace banvero
