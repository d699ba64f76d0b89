/*
 * Tests the helpers behind the about window: system and version names, colours, font styles,
 * dictionary languages and the value range of a progress bar. Most are called with fixed input and
 * compared with a table of results. The colour resolver and the text translator are shared
 * settings, so a test that sets one must set it back to null before it ends.
 */
#include "about/Utilities.h"

#include <gtest/gtest.h>

#include <string>

#include "about/ProgressRange.h"
#include "about/SpellerLanguages.h"
#include "core/Translation.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

TEST(UtilitiesTest, SystemNameComesFromOsRelease) {
  EXPECT_EQ(OSVersionCode(), 0);
  EXPECT_EQ(OSNameFromOsRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  // Single quotes count like double ones, \" becomes a plain quote, and the carriage return at the
  // line end is dropped.
  EXPECT_EQ(OSNameFromOsRelease("PRETTY_NAME='Shop \\\"OS\\\" 1'\r\n"), "Shop \"OS\" 1");
  // Without PRETTY_NAME the NAME entry is used; the key must match as a whole, so X_PRETTY_NAME
  // does not count.
  EXPECT_EQ(OSNameFromOsRelease("NAME=Alpine\nX_PRETTY_NAME=no"), "Alpine");
  EXPECT_EQ(OSNameFromOsRelease(""), "Unknown");
  // The length is given because the text starts with a null byte, at which a plain C string would
  // end.
  EXPECT_EQ(OSNameFromOsRelease(std::string("\0\xff\n=", 4)), "Unknown");
  EXPECT_FALSE(OSName().empty());
}

TEST(UtilitiesTest, WindowsVersionNames) {
  // Where versions share their numbers the build decides: 5.0 is Windows 2000 at build 2195 but XP
  // at 2462, and 10.0 is Windows 11 at build 22631.
  struct {
    unsigned major, minor, build;
    const char* name;
  } cases[] = {
      {4, 0, 1381, "Windows NT"},        {5, 0, 2195, "Windows 2000"},  {5, 0, 2462, "Windows XP"},
      {5, 1, 2600, "Windows XP"},        {5, 2, 3790, "Windows 2003"},  {6, 0, 6002, "Windows Vista"},
      {6, 1, 7601, "Windows 7"},         {6, 3, 9600, "Windows 8.1"},   {10, 0, 19045, "Windows 10"},
      {10, 0, 22631, "Windows 11"},      {3, 51, 1057, "Unknown"},      {11, 0, 0, "Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsVersionName(c.major, c.minor, c.build), c.name) << c.major << "." << c.minor;
}

TEST(UtilitiesTest, NoPrivilegesOnThisSystem) {
  EXPECT_FALSE(IsPrivilegeSystem());
  EXPECT_FALSE(EnablePrivilege("SeTakeOwnershipPrivilege", true));
  EXPECT_FALSE(EnablePrivilege("SeChangeNotifyPrivilege", false));
}

TEST(UtilitiesTest, FileVersionOfOurOwnProgramOnly) {
  EXPECT_EQ(ProgramFileVersion(), BANVERO_VERSION);
  // The link leads to the running test program, which counts as our own. Other keys give an empty
  // text, and so do other files, present or missing.
  EXPECT_EQ(FileVersionString("/proc/self/exe", "FileVersion"), BANVERO_VERSION);
  EXPECT_EQ(FileVersionString("/proc/self/exe", "ProductVersion"), BANVERO_VERSION);
  EXPECT_EQ(FileVersionString("/proc/self/exe", "CompanyName"), "");
  test::TempDir dir;
  EXPECT_EQ(FileVersionString(dir.Write("plain", "no version here"), "FileVersion"), "");
  EXPECT_EQ(FileVersionString(dir.File("missing"), "FileVersion"), "");
}

TEST(UtilitiesTest, FontStyleBits) {
  for (int bits = 0; bits < 16; ++bits) EXPECT_EQ(FontStyleToInt(IntToFontStyle(bits)), bits);
  // Only the low four bits count: 0xF3 leaves 3, which sets the first two flags.
  EXPECT_EQ(IntToFontStyle(0xF3), (TFontStyle{true, true, false, false}));
  EXPECT_EQ(FontStyleToInt({false, false, true, true}), 12);
}

TEST(UtilitiesTest, DarkenAndLightenRoundToTheNearest) {
  struct Case {
    TColor color;
    int percent;
    TColor darker, lighter;
  };
  // The step is rounded, not the result. Darkening 3 by 50 percent takes away 1.5, rounded to 2,
  // and leaves 1; lightening it adds 126 of the 252 left up to 255, giving 129. A percentage above
  // 100 acts like 100.
  const Case cases[] = {
      {MakeColor(255, 255, 255), 25, MakeColor(191, 191, 191), MakeColor(255, 255, 255)},
      {MakeColor(0, 0, 0), 25, MakeColor(0, 0, 0), MakeColor(64, 64, 64)},
      {MakeColor(10, 100, 200), 15, MakeColor(8, 85, 170), MakeColor(47, 123, 208)},
      {MakeColor(2, 1, 3), 50, MakeColor(1, 0, 1), MakeColor(129, 128, 129)},
      {MakeColor(128, 64, 32), 0, MakeColor(128, 64, 32), MakeColor(128, 64, 32)},
      {MakeColor(128, 64, 32), 100, MakeColor(0, 0, 0), MakeColor(255, 255, 255)},
      {MakeColor(100, 100, 100), 150, MakeColor(0, 0, 0), MakeColor(255, 255, 255)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DarkenColor(c.color, c.percent), c.darker) << std::hex << c.color << " " << std::dec << c.percent;
    EXPECT_EQ(LightenColor(c.color, c.percent), c.lighter) << std::hex << c.color << " " << std::dec << c.percent;
  }
}

TEST(UtilitiesTest, SystemColoursAreResolvedFirst) {
  // The high bit marks a system colour and the low byte is its index, 0x18 = 24, which the
  // resolver below answers.
  const TColor infoBackground = static_cast<TColor>(0x80000018u);
  EXPECT_EQ(ColorToRgb(infoBackground), 0xE1FFFF);
  // Red sits in the lowest byte, so 0xE1FFFF is 255, 255, 225. 15 percent takes away 38, 38 and
  // 34.
  EXPECT_EQ(DarkenColor(infoBackground, 15), MakeColor(217, 217, 191));
  SetSystemColorResolver([](int index) { return index == 24 ? MakeColor(200, 100, 0) : 0; });
  EXPECT_EQ(DarkenColor(infoBackground, 50), MakeColor(100, 50, 0));
  SetSystemColorResolver(nullptr);
  EXPECT_EQ(ColorToRgb(MakeColor(1, 2, 3)), MakeColor(1, 2, 3));
}

TEST(UtilitiesTest, SpellerLanguagesFromInstalledDictionaries) {
  test::TempDir folder;
  // Only three names count. The others are no .dic file at their end, carry the prefix hyph_ or
  // have an unknown locale; en-GB is accepted and reported as en_GB.
  for (const char* name : {"ru_RU.dic", "ru_RU.aff", "en_US.dic", "en-GB.dic", "xx_YY.dic", "hyph_ru_RU.dic",
                           "de_DE.aff", "en_US.dic.bak"}) {
    folder.Write(name, "");
  }
  const std::string path = folder.Path().string();
  const std::vector<TSpellerLanguage> english = SpellerLanguages(kLanguageNameEnglish, path);
  ASSERT_EQ(english.size(), 3u);
  EXPECT_EQ(english[0], (TSpellerLanguage{"English", 2057, "en_GB"}));
  EXPECT_EQ(english[1], (TSpellerLanguage{"English", 1033, "en_US"}));
  EXPECT_EQ(english[2], (TSpellerLanguage{"Russian", 1049, "ru_RU"}));
  EXPECT_EQ(SpellerLanguages(kLanguageNameNative, path)[2].name, "русский");
  EXPECT_EQ(SpellerLanguages(kLanguageNameAbbreviated, path)[2].name, "RUS");
  EXPECT_EQ(SpellerLanguages(kLanguageNameLocal, path)[2].name, "Russian (Russia)");
  SetTextTranslator([](std::string_view text) { return "<" + std::string(text) + ">"; });
  EXPECT_EQ(SpellerLanguages(kLanguageNameLocal, path)[2].name, "<Russian (Russia)>");
  SetTextTranslator(nullptr);
  EXPECT_TRUE(SpellerLanguages(kLanguageNameLocal, folder.File("missing")).empty());
  EXPECT_EQ(LocaleIdOf("ru"), 1049);
  EXPECT_EQ(LocaleIdOf("zz_ZZ"), 0);
}

TEST(ProgressRangeTest, KeepsTheValueInItsRange) {
  TProgressRange range;
  // The setters return whether a repaint is needed. 150 is cut to the upper end, which still
  // changes the value.
  EXPECT_TRUE(range.SetProgress(150));
  EXPECT_EQ(range.Progress(), 100);
  EXPECT_TRUE(range.SetProgress(-5));
  EXPECT_EQ(range.Progress(), 0);
  EXPECT_FALSE(range.SetProgress(0)) << "an unchanged value needs no repaint";
  EXPECT_TRUE(range.SetMax(0));
  // Max must stay at least one above Min, so the range is never empty: with Min 0 the 0 becomes 1.
  EXPECT_EQ(range.Max(), 1);
  EXPECT_TRUE(range.SetProgress(1));
  EXPECT_TRUE(range.SetMin(5));
  // Min is cut to one below Max, here 1 - 1 = 0.
  EXPECT_EQ(range.Min(), 0);
  EXPECT_TRUE(range.SetMax(200));
  EXPECT_TRUE(range.SetMin(150));
  EXPECT_EQ(range.Progress(), 150) << "brought into the new range";
  EXPECT_TRUE(range.SetMax(INT32_MIN));
  // The lowest int is raised to Min + 1 = 151, without computing below the int range.
  EXPECT_EQ(range.Max(), 151);
  EXPECT_FALSE(range.SetShowPercent(false));
  EXPECT_TRUE(range.SetShowPercent(true));
}

TEST(ProgressRangeTest, FilledWidthAndCaption) {
  TProgressRange range;
  range.SetProgress(50);
  // Three pixels of the width are not filled: (203 - 3) * 50 / 100 = 100. A width of 2 therefore
  // gives 0, not a negative number.
  EXPECT_EQ(range.FilledWidth(0, 203), 100);
  EXPECT_EQ(range.FilledWidth(10, 213), 100);
  EXPECT_EQ(range.PercentText(), "50 %");
  range.SetProgress(100);
  EXPECT_EQ(range.FilledWidth(0, 203), 200);
  EXPECT_EQ(range.FilledWidth(0, 2), 0);
  // The range now spans 4294967295 steps, too many for an int even before the multiplication by
  // the width.
  range.SetMin(INT32_MIN);
  range.SetMax(INT32_MAX);
  range.SetProgress(INT32_MAX);
  EXPECT_EQ(range.FilledWidth(0, 203), 200) << "no overflow over the whole int range";
}

}  // namespace
}  // namespace banvero
