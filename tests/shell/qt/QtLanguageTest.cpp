// Qt's own texts follow the interface language: the system's Qt translation
// for Russian, our catalogue's Qt entries for Georgian, plain English for
// English, and a translation in the program folder before the system's.
#include "shell/qt/QtLanguage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <filesystem>

#include "shell/InterfaceLanguage.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

const std::string kProgramFolder = std::string(BANVERO_PROGRAM_DIR) + "/";

QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "qt-language-tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  return application;
}

std::string SystemQtTranslation(const char* language) {
  return (QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_") +
          QLatin1String(language) + QStringLiteral(".qm"))
      .toStdString();
}

QString Translate(const char* context, const char* source) { return QCoreApplication::translate(context, source); }

class QtLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { Application(); }
  void TearDown() override {
    UseLanguage(kProgramFolder, "en");
    UseQtLanguage("en", kProgramFolder);
  }
  // The interface language as the editor applies it: our catalogue, then Qt's texts.
  void Apply(const char* code) {
    UseLanguage(kProgramFolder, code);
    UseQtLanguage(code, kProgramFolder);
  }
};

TEST_F(QtLanguageTest, StandardButtonsAndDialogTitlesFollowTheLanguage) {
  struct Case {
    const char* code;
    const char* context;
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"ru_RU", "QPlatformTheme", "Cancel", "Отмена"},
      {"ru_RU", "QPlatformTheme", "&Yes", "&Да"},
      {"ru_RU", "QColorDialog", "Select Color", "Выбор цвета"},
      {"ka", "QPlatformTheme", "Cancel", "გაუქმება"},
      {"ka", "QPlatformTheme", "&Yes", "&დიახ"},
      {"ka", "QPlatformTheme", "OK", "კარგი"},
      {"ka", "QFileDialog", "Files of type:", "ფაილის ტიპი:"},
      {"ka", "QFontDialog", "Select Font", "შრიფტის არჩევა"},
      {"en", "QPlatformTheme", "Cancel", "Cancel"},
      // A change back from Georgian leaves nothing of it behind.
      {"en", "QFileDialog", "Files of type:", "Files of type:"},
  };
  for (const Case& c : cases) {
    Apply(c.code);
    EXPECT_EQ(Translate(c.context, c.source).toStdString(), c.expected) << c.code << " " << c.source;
  }
}

// Dates and numbers that Qt formats with the default locale read in the language.
TEST_F(QtLanguageTest, DefaultLocaleFollowsTheLanguage) {
  const QLocale::Language before = QLocale::system().language();
  Apply("ru_RU");
  EXPECT_EQ(QLocale().language(), QLocale::Russian);
  Apply("ka");
  EXPECT_EQ(QLocale().language(), QLocale::Georgian);
  Apply("en");
  EXPECT_EQ(QLocale().language(), before) << "English keeps the user's own formats";
}

TEST_F(QtLanguageTest, RussianComesFromTheSystemQtTranslation) {
  ASSERT_TRUE(std::filesystem::exists(SystemQtTranslation("ru"))) << "install qt6-translations-l10n";
  EXPECT_TRUE(UseQtLanguage("ru", kProgramFolder));
  EXPECT_EQ(QtTranslationFile("ru_RU", kProgramFolder), SystemQtTranslation("ru"));
  // Qt has no Georgian: the catalogue answers, and the result says so.
  EXPECT_FALSE(UseQtLanguage("ka", kProgramFolder));
  EXPECT_EQ(QtTranslationFile("en", kProgramFolder), "");
}

TEST_F(QtLanguageTest, ProgramFolderTranslationComesFirst) {
  ASSERT_TRUE(std::filesystem::exists(SystemQtTranslation("ru")));
  test::TempDir folder;
  std::filesystem::create_directories(folder.Path() / "translations");
  const std::filesystem::path own = folder.Path() / "translations" / "qtbase_ru.qm";
  std::filesystem::copy_file(SystemQtTranslation("ru"), own);
  EXPECT_EQ(QtTranslationFile("ru", folder.Path().string() + "/"), own.string());
  // Names that are not a language find nothing.
  for (const char* code : {"", "r", "../ru", "RU"}) EXPECT_EQ(QtTranslationFile(code, folder.Path().string() + "/"), "") << code;
}

}  // namespace
}  // namespace banvero
