/*
 * Checks how a stored number or the locale environment turns into a language, how a language code
 * leads to an MO catalogue under a program folder, and which texts change as a result. UseLanguage
 * switches state that Tr, LibraryName, CommandName and the message builder share, so the order of
 * calls inside a test matters, and the fixture goes back to English afterwards. Some tests read
 * the catalogues in the real program folder; others write small ones with BuildMo into a temporary
 * folder.
 */
#include "shell/InterfaceLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "MoBuilder.h"
#include "core/CommandCatalogue.h"
#include "core/DeviceLibrary.h"
#include "core/FillIn.h"
#include "core/Translation.h"
#include "shell/AddressEntries.h"
#include "shell/MessageCatalogue.h"
#include "shell/MoCatalogue.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

using test::TempDir;

// The build must define BANVERO_PROGRAM_DIR as a string. Folders are passed with a closing slash,
// and the expected paths below append "locale/..." straight to it.
const std::string kProgramFolder = std::string(BANVERO_PROGRAM_DIR) + "/";

class InterfaceLanguageTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so a chosen language can't leak into the next
  // test.
  void TearDown() override {
    UseLanguage(kProgramFolder, "en");
    SetTextTranslator(nullptr);
  }

  // A program folder with a catalogue for one code.
  static void PlaceCatalogue(const TempDir& program, const std::string& code, const std::string& bytes) {
    // Calls on the same folder add up: a test can place "ru" first and "ru_RU" later and watch
    // which of them is found.
    const std::filesystem::path folder = program.Path() / "locale" / code / "LC_MESSAGES";
    std::filesystem::create_directories(folder);
    program.Write("locale/" + code + "/LC_MESSAGES/default.mo", bytes);
  }
};

TEST_F(InterfaceLanguageTest, LanguageNumbersAndCodes) {
  struct Case {
    int stored, limited;
    const char* code;
    const char* changedCode;
  };
  // Numbers outside the range move to its nearest end: 7 becomes 2 and -3 becomes 0. The two kinds
  // of code differ for Russian alone, "ru_RU" against "ru".
  const Case cases[] = {{0, 0, "en", "en"},  {1, 1, "ru_RU", "ru"}, {2, 2, "ka", "ka"},
                        {7, 2, "ka", "ka"},  {-3, 0, "en", "en"}};
  for (const Case& c : cases) {
    const int limited = LimitLanguage(c.stored);
    EXPECT_EQ(limited, c.limited) << c.stored;
    EXPECT_STREQ(CatalogueCode(limited), c.code);
    EXPECT_STREQ(ChangedCatalogueCode(limited), c.changedCode);
  }
}

TEST_F(InterfaceLanguageTest, FindsTheCatalogueWithTheTwoLetterFallback) {
  TempDir program;
  const std::string folder = program.Path().string() + "/";
  // Only "ru" exists so far, so the request for "ru_RU" has to fall back to its first two letters.
  PlaceCatalogue(program, "ru", test::BuildMo({{"Address", "Адрес"}}));
  EXPECT_EQ(FindCatalogue(folder, "ru_RU"), folder + "locale/ru/LC_MESSAGES/default.mo");
  EXPECT_EQ(FindCatalogue(folder, "ru"), folder + "locale/ru/LC_MESSAGES/default.mo");
  EXPECT_EQ(FindCatalogue(folder, "ka"), "");
  EXPECT_EQ(FindCatalogue(folder, "en"), "");
  // Once the folder with the full code exists, it wins over the two-letter one, which is still
  // there.
  PlaceCatalogue(program, "ru_RU", test::BuildMo({{"Address", "Адрес!"}}));
  EXPECT_EQ(FindCatalogue(folder, "ru_RU"), folder + "locale/ru_RU/LC_MESSAGES/default.mo");
  // The code becomes part of a path, so codes with dots, slashes or a blank, and the empty code,
  // must give no path at all, not even by way of the two-letter fallback.
  for (const char* hostile : {"../ru", "ru/../../x", "", ".", "..", "r u"}) {
    EXPECT_EQ(FindCatalogue(folder, hostile), "") << hostile;
  }
}

TEST_F(InterfaceLanguageTest, RussianFromTheBuiltCatalogue) {
  // Asserted, because without the catalogue each check below would only compare English with
  // Russian.
  ASSERT_TRUE(UseLanguage(kProgramFolder, "ru_RU"));
  EXPECT_EQ(CurrentLanguageCode(), "ru_RU");
  EXPECT_EQ(LibraryName(10), "Библиотека 2x8 через RS-485");
  EXPECT_EQ(CommandName(0, 255), "Бегущая строка");
  EXPECT_EQ(CommandName(8, 7), "Красный цвет");
  EXPECT_EQ(BuildNumberedMessage(2, "").text, "Табло не отвечает.");
  EXPECT_EQ(BuildNumberedMessage(16, LibraryName(10)).text,
            "Файл создан для библиотеки Библиотека 2x8 через RS-485.\r\nПереключить библиотеку?");
  EXPECT_EQ(AddressEntryText(0), "Адрес 0 (все)");
  EXPECT_EQ(AddressEntryText(17), "Адрес 17");

  ASSERT_TRUE(UseLanguage(kProgramFolder, "ru"));
  EXPECT_EQ(Tr("Address"), "Адрес");
  // False means that no catalogue is in use, not that the switch failed: the texts below are
  // English again.
  EXPECT_FALSE(UseLanguage(kProgramFolder, "en"));
  EXPECT_EQ(LibraryName(10), "2x8 Library via RS-485");
  EXPECT_EQ(AddressEntryText(0), "Address 0 (All)");
}

TEST_F(InterfaceLanguageTest, GeorgianCatalogueIsBuilt) {
  ASSERT_TRUE(UseLanguage(kProgramFolder, "ka"));
  EXPECT_EQ(Tr("Error"), "შეცდომა");
  EXPECT_EQ(Tr("Flash fill"), "ელვით შევსება");
  EXPECT_EQ(Tr("No such text in any catalogue"), "No such text in any catalogue") << "unknown texts stay English";
}

TEST_F(InterfaceLanguageTest, CataloguesCoverEveryText) {
  std::vector<std::string> keys = NumberedMessageKeys();
  for (int library = 0; library < kLibraryCount; ++library) {
    keys.emplace_back(LibraryEnglishName(library));
    // Tries each value a byte can hold. Codes without a name give an empty string and are skipped,
    // since the empty key of an MO file belongs to its header.
    for (int code = 0; code <= 255; ++code) {
      const std::string name = CommandEnglishName(library, code);
      if (!name.empty()) keys.push_back(name);
    }
  }
  // Texts that the loops above don't collect are listed by hand, so a new one is covered only once
  // it is added here.
  for (const char* word : {"Address", "(All)", "MailBox name cannot be greater than 8 characters long.", "Warning",
                           "Preview File", "Spell Check", "Flash-Module", "Preview", "Spelling", "Flash"}) {
    keys.emplace_back(word);
  }
  for (const char* language : {"ru", "ka"}) {
    // A fresh catalogue for each language, so a Russian entry can't hide a gap in the Georgian
    // one. It is searched directly because Tr would answer a missing text with the English one and
    // the gap would not show.
    TMoCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadFile(CataloguePath(kProgramFolder, language)));
    for (const std::string& key : keys)
      EXPECT_NE(catalogue.Find(key), nullptr) << "no " << language << " for \"" << key << "\"";
  }
}

TEST_F(InterfaceLanguageTest, MissingOrDamagedCatalogueKeepsEnglish) {
  TempDir program;
  const std::string folder = program.Path().string() + "/";
  EXPECT_FALSE(UseLanguage(folder, "ru_RU"));
  EXPECT_EQ(Tr("Address"), "Address");
  // The first four bytes are the little-endian MO magic number, so the file starts like a
  // catalogue, but its 12 bytes are fewer than the 28 of an MO header. Placed under "ru", it is
  // reached through the fallback from "ru_RU".
  PlaceCatalogue(program, "ru", "\xde\x12\x04\x95 damaged");
  EXPECT_FALSE(UseLanguage(folder, "ru_RU"));
  EXPECT_EQ(Tr("Address"), "Address");
  // The true asks for big-endian numbers, so the loader has to follow the byte order of the file.
  // The entry with the empty key is the header that names the character set.
  PlaceCatalogue(program, "ka", test::BuildMo({{"", test::kUtf8Header}, {"Address", "მისამართი"}}, true));
  EXPECT_TRUE(UseLanguage(folder, "ka"));
  EXPECT_EQ(Tr("Address"), "მისამართი");
}

// The index is the address, and only address 0 carries "(All)". The English texts rely on no
// language being active.
TEST_F(InterfaceLanguageTest, AddressBoxHas256Entries) {
  const std::vector<std::string> entries = AddressEntries();
  ASSERT_EQ(entries.size(), 256u);
  EXPECT_EQ(entries[0], "Address 0 (All)");
  EXPECT_EQ(entries[1], "Address 1");
  EXPECT_EQ(entries[255], "Address 255");
}

TEST_F(InterfaceLanguageTest, FillInPlacesValuesOnce) {
  EXPECT_EQ(FillIn("%2 из %1", {"a", "b"}), "b из a") << "a translation may put the places in another order";
  EXPECT_EQ(FillIn("%1 and %2", {"%2", "x"}), "%2 and x") << "a value is not filled again";
  EXPECT_EQ(FillIn("%1 of %3", {"a"}), "a of %3") << "a place without a value stays visible";
  // A percent sign without a digit after it is plain text, so "%1%" becomes the value and a
  // percent sign.
  EXPECT_EQ(FillIn("100% of %1%", {"z"}), "100% of z%");
  EXPECT_EQ(FillIn("", {"a"}), "");
}

struct TEnvironmentCase {
  std::map<std::string, std::string> variables;
  int language;
};

TEST_F(InterfaceLanguageTest, EnvironmentLanguage) {
  // 2003 characters that begin with a usable "ru:". The row that uses it expects Georgian from
  // LANG, so an overlong list is dropped as a whole and not read up to its first match.
  const std::string tooLong = "ru:" + std::string(2000, 'x');
  // The encoding after the dot and the part after "@" play no role. English counts as a language
  // we have: "en_US:ru" stops at English and never gets to Russian.
  const TEnvironmentCase cases[] = {
      {{}, kLanguageEnglish},
      {{{"LANG", "ru_RU.UTF-8"}}, kLanguageRussian},
      {{{"LANG", "ka_GE.UTF-8@latin"}}, kLanguageGeorgian},
      {{{"LANG", "ka"}}, kLanguageGeorgian},
      {{{"LANG", "en_GB.UTF-8"}}, kLanguageEnglish},
      {{{"LANG", "C.UTF-8"}}, kLanguageEnglish},
      {{{"LANG", "POSIX"}}, kLanguageEnglish},
      {{{"LANG", "de_DE.UTF-8"}}, kLanguageEnglish},
      {{{"LANG", "../../etc"}}, kLanguageEnglish},
      {{{"LANG", ""}}, kLanguageEnglish},
      // LC_ALL over LC_MESSAGES over LANG; the first one set decides even for a language we lack.
      {{{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "ka_GE.UTF-8"}}, kLanguageGeorgian},
      {{{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "ka_GE.UTF-8"}, {"LC_ALL", "C"}}, kLanguageEnglish},
      {{{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}}, kLanguageEnglish},
      {{{"LANG", "ka_GE.UTF-8"}, {"LC_ALL", ""}}, kLanguageGeorgian},
      // LANGUAGE: the first listed language we have, over every locale variable.
      {{{"LANGUAGE", "ka"}}, kLanguageGeorgian},
      {{{"LANGUAGE", "ru"}, {"LC_ALL", "C"}}, kLanguageRussian},
      {{{"LANGUAGE", "de:fr_FR:ru_RU"}, {"LANG", "ka_GE.UTF-8"}}, kLanguageRussian},
      {{{"LANGUAGE", "en_US:ru"}, {"LANG", "ka_GE.UTF-8"}}, kLanguageEnglish},
      {{{"LANGUAGE", "de:fr"}, {"LANG", "ka_GE.UTF-8"}}, kLanguageGeorgian},
      {{{"LANGUAGE", "::ka"}}, kLanguageGeorgian},
      {{{"LANGUAGE", "C"}, {"LANG", "ru_RU.UTF-8"}}, kLanguageEnglish},
      {{{"LANGUAGE", "../ru"}, {"LANG", "ka_GE.UTF-8"}}, kLanguageGeorgian},
      {{{"LANGUAGE", tooLong}, {"LANG", "ka_GE.UTF-8"}}, kLanguageGeorgian},
  };
  for (const TEnvironmentCase& test : cases) {
    // The lookup stands in for getenv: null for a variable that is not set, a string for one that
    // is set but empty. Both are passed over, as the rows with an empty LC_ALL and without one
    // show. The pointers stay valid because the map outlives the call.
    const int language = EnvironmentLanguage([&](const char* name) -> const char* {
      const auto found = test.variables.find(name);
      return found == test.variables.end() ? nullptr : found->second.c_str();
    });
    std::string shown;
    // Values are cut to 40 characters so that the overlong one doesn't flood the failure text.
    for (const auto& [name, value] : test.variables) shown += name + "=" + value.substr(0, 40) + " ";
    EXPECT_EQ(language, test.language) << shown;
  }
}

TEST_F(InterfaceLanguageTest, UserLocaleCodeReadsTheProcessEnvironment) {
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  // The values are copied because a pointer from getenv may not survive the changes below. The had
  // array tells a variable that was not set from one that was empty.
  std::string saved[4];
  bool had[4];
  for (int i = 0; i < 4; ++i) {
    const char* value = std::getenv(names[i]);
    had[i] = value != nullptr;
    if (had[i]) saved[i] = value;
    ::unsetenv(names[i]);
  }
  EXPECT_EQ(UserLocaleCode(), "en");
  ::setenv("LANG", "ru_RU.UTF-8", 1);
  EXPECT_EQ(UserLocaleCode(), "ru_RU");
  ::setenv("LANGUAGE", "ka", 1);
  // LANG still says Russian here, so this also shows that LANGUAGE goes first.
  EXPECT_EQ(UserLocaleCode(), "ka");
  // The checks above are EXPECT, which carry on after a failure, so this loop still puts the
  // environment back for later tests.
  for (int i = 0; i < 4; ++i) {
    if (had[i]) {
      ::setenv(names[i], saved[i].c_str(), 1);
    } else {
      ::unsetenv(names[i]);
    }
  }
}

}  // namespace
}  // namespace banvero
